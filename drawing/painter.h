#pragma once

// The raster operations the sign pictures are made of, over one bare page: a painter knows no
// host, no text layer and no display mode. The screen is a painter of its active page; the
// export and the icon paint a page of their own.

#include <vector>

#include "drawing/page.h"

namespace kerbwise {

class Painter {
 public:
  // The middle of the page, where the current point starts and where a cleared page puts it.
  static constexpr Point kHomePoint{160, 100};

  // Paints on `page`, which must outlive the painter; the current point starts at kHomePoint.
  explicit Painter(Page& page) : page_(&page) {}
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;
  virtual ~Painter() = default;

  // The drawing steps, each one whole. Pixels off the page are not set; colours are taken
  // modulo 16. Each leaves the current point where the trainer's pictures expect it: at the
  // end of a line, the second corner of a box, the centre of a circle or arc, a fill's seed.
  void line(int x1, int y1, int x2, int y2, int colour);
  void line_to(int x, int y, int colour);
  void box(int x1, int y1, int x2, int y2, int colour);
  void filled_box(int x1, int y1, int x2, int y2, int colour);
  void circle(int x, int y, int radius, int colour);
  // From angle `from` to `to` in radians, 0 rightwards, growing counter-clockwise on screen.
  void arc(int x, int y, int radius, int colour, double from, double to);
  // Paints the area around (x, y) up to pixels of colour `border`; nothing when the seed is
  // off the page or on the border.
  void fill(int x, int y, int colour, int border);

  Point current_point() const { return current_point_; }

 protected:
  // Runs before each drawing step touches the page or the current point: the screen's step
  // boundary.
  virtual void before_step() {}
  // Runs after each drawing step that set pixels or may have.
  virtual void after_drawing() {}

  // A painter whose page is not there yet: paint_on must name it before the first step.
  Painter() = default;
  void paint_on(Page& page) { page_ = &page; }
  void return_home() { current_point_ = kHomePoint; }

 private:
  void set_pixel(int x, int y, int colour);
  void plot_line(int x1, int y1, int x2, int y2, int colour);

  Page* page_ = nullptr;
  Point current_point_ = kHomePoint;
  // Working memory of fill, kept so that a fill allocates nothing once warmed up.
  std::vector<std::uint8_t> fill_seen_;
  std::vector<Point> fill_pending_;
};

}  // namespace kerbwise
