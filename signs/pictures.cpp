#include "signs/pictures.h"

#include <initializer_list>

namespace kerbwise::pictures {

namespace {

using namespace colour;

// The angles of the arcs, as the pictures give them; the painter takes them as the exact top
// and left.
constexpr double kRight = 0;
constexpr double kTop = 1.57;
constexpr double kLeft = 3.14;

// A line from the first point to the second, then a line on to each further point: one Line
// step and its Line to steps.
void polyline(Painter& painter, int colour, std::initializer_list<Point> points) {
  const Point* point = points.begin();
  const Point first = *point++;
  const Point second = *point++;
  painter.line(first.x, first.y, second.x, second.y, colour);
  for (; point != points.end(); ++point) painter.line_to(point->x, point->y, colour);
}

void warning_diamond_outline(Painter& painter, int colour) {
  polyline(painter, colour, {{116, 12}, {202, 92}, {116, 168}, {28, 92}, {116, 12}});
}

// The signs seed the diamond's fill at different heights on its centre line, and the fill must
// stay exactly where each sign puts it.
void warning_diamond(Painter& painter, int colour, int fill_seed_y) {
  warning_diamond_outline(painter, colour);
  painter.fill(116, fill_seed_y, colour, colour);
}

void white_panel(Painter& painter) {
  painter.filled_box(58, 18, 200, 158, white);
}

// The inner radius and the seed that makes the ring solid differ between the two signs that
// carry it; the slash is the same in both.
void prohibition_ring(Painter& painter, int inner_radius, Point ring_seed) {
  painter.circle(128, 88, 60, red);
  painter.circle(128, 88, inner_radius, red);
  painter.fill(ring_seed.x, ring_seed.y, red, red);
  painter.line(106, 46, 166, 116, red);
  painter.line(94, 54, 154, 126, red);
  painter.fill(110, 52, red, red);
}

void plain_panel(Painter& painter, int colour) {
  painter.filled_box(20, 80, 170, 170, colour);
}

void plain_panel_outline(Painter& painter, int colour) {
  painter.box(20, 80, 170, 170, colour);
}

void upright_road_bar(Painter& painter) {
  painter.filled_box(104, 40, 128, 140, black);
}

}  // namespace

void school_zone(Painter& painter) {
  polyline(painter, yellow, {{116, 24}, {196, 92}, {196, 164}, {36, 164}, {36, 92}, {116, 24}});
  painter.fill(116, 28, yellow, yellow);
}

void railroad(Painter& painter) {
  painter.circle(128, 96, 75, yellow);
  painter.fill(128, 96, yellow, yellow);
  polyline(painter, black, {{168, 32}, {128, 80}, {88, 32}});
  polyline(painter, black, {{68, 48}, {112, 96}, {68, 144}});
  polyline(painter, black, {{88, 160}, {128, 112}, {168, 160}});
  polyline(painter, black, {{188, 48}, {144, 96}, {188, 144}});
  // Blackens the X out to the rim, and the rim with it where the arms cross it.
  painter.fill(128, 96, black, black);
  painter.circle(128, 96, 75, yellow);
}

void no_passing(Painter& painter) {
  polyline(painter, yellow, {{56, 36}, {232, 88}, {56, 142}, {56, 36}});
  painter.fill(64, 52, yellow, yellow);
}

void yield(Painter& painter) {
  polyline(painter, red, {{20, 10}, {200, 10}, {110, 170}, {20, 10}});
  painter.fill(30, 20, red, red);
  polyline(painter, white, {{50, 30}, {170, 30}, {110, 130}, {50, 30}});
  painter.fill(60, 40, white, white);
}

void stop(Painter& painter) {
  polyline(painter, red,
           {{84, 24},
            {156, 24},
            {192, 60},
            {192, 124},
            {156, 160},
            {84, 160},
            {48, 124},
            {48, 60},
            {84, 24}});
  painter.fill(88, 26, red, red);
}

void hazard(Painter& painter) {
  warning_diamond(painter, brown, 16);
}

void no_right_turn(Painter& painter) {
  white_panel(painter);
  prohibition_ring(painter, 48, {128, 39});
  // The arrow comes in two pieces whose slanted cuts leave the slash showing between them.
  polyline(painter, black, {{108, 72}, {108, 112}, {120, 112}, {120, 86}, {108, 72}});
  polyline(
      painter, black,
      {{138, 84}, {148, 84}, {148, 88}, {160, 76}, {148, 64}, {148, 72}, {128, 72}, {138, 84}});
  painter.fill(112, 100, black, black);
  painter.fill(140, 80, black, black);
}

void no_u_turn(Painter& painter) {
  white_panel(painter);
  painter.arc(128, 88, 32, black, kRight, kLeft);
  painter.arc(128, 88, 42, black, kRight, kLeft);
  painter.filled_box(160, 88, 170, 114, black);
  polyline(painter, black,
           {{86, 88}, {86, 94}, {80, 92}, {92, 114}, {102, 92}, {96, 94}, {96, 88}});
  // The head is open to the bend, so this one fill covers both.
  painter.fill(92, 110, black, black);
  // Drawn over the arrow, so the slash turns red whatever of the arrow it covers.
  prohibition_ring(painter, 50, {72, 88});
}

void crosswalk(Painter& painter) {
  warning_diamond(painter, yellow, 14);
  painter.circle(108, 48, 10, black);
  polyline(painter, black,
           {{116, 56},
            {140, 68},
            {144, 84},
            {140, 88},
            {130, 70},
            {142, 128},
            {138, 130},
            {120, 96},
            {108, 140},
            {104, 140},
            {110, 92},
            {104, 80},
            {88, 88},
            {84, 84},
            {100, 72},
            {108, 60},
            {116, 56}});
  painter.fill(108, 42, black, black);
  painter.fill(116, 60, black, black);
  painter.filled_box(56, 104, 176, 108, black);
  painter.filled_box(96, 144, 136, 148, black);
}

void downgrade(Painter& painter) {
  warning_diamond(painter, yellow, 14);
  polyline(painter, black, {{70, 120}, {165, 120}, {165, 90}, {70, 120}});
  painter.fill(163, 93, black, black);
  painter.circle(82, 112, 4, black);
  painter.fill(82, 112, black, black);
  painter.circle(100, 106, 4, black);
  painter.fill(100, 106, black, black);
  painter.circle(150, 90, 4, black);
  painter.fill(150, 90, black, black);
  polyline(painter, black,
           {{75, 110},
            {155, 85},
            {146, 60},
            {86, 80},
            {93, 100},
            {90, 101},
            {85, 85},
            {76, 87},
            {73, 95},
            {75, 110}});
  // Passes below the notch between cab and trailer, so both fill together.
  painter.fill(80, 105, black, black);
}

void merge(Painter& painter) {
  warning_diamond(painter, yellow, 14);
  polyline(painter, black,
           {{116, 32},
            {92, 56},
            {108, 56},
            {108, 140},
            {124, 140},
            {124, 112},
            {140, 128},
            {152, 116},
            {124, 92},
            {124, 56},
            {140, 56},
            {116, 32}});
  painter.fill(116, 37, black, black);
}

void slow_vehicle(Painter& painter) {
  polyline(painter, red,
           {{102, 8}, {144, 8}, {224, 128}, {196, 156}, {40, 156}, {16, 128}, {102, 8}});
  polyline(painter, red, {{124, 32}, {196, 128}, {48, 128}, {124, 32}});
  painter.fill(104, 16, red, red);
  // Brown spreads over the black inside the inner outline and stops at its red edge.
  painter.fill(124, 40, brown, red);
}

void crossroad(Painter& painter) {
  warning_diamond(painter, yellow, 14);
  upright_road_bar(painter);
  painter.filled_box(60, 80, 168, 104, black);
}

void do_not_enter(Painter& painter) {
  painter.circle(128, 96, 70, red);
  painter.box(53, 21, 204, 170, red);
  painter.box(72, 80, 184, 112, red);
  // Seeded above the circle's top row, so only the square outside the circle turns red.
  painter.fill(120, 32, red, red);
  painter.fill(76, 84, white, red);
}

void traffic_light(Painter& painter) {
  warning_diamond_outline(painter, yellow);
  painter.box(92, 48, 140, 136, yellow);
  painter.circle(116, 64, 10, red);
  painter.fill(116, 64, red, red);
  painter.circle(116, 92, 10, yellow);
  painter.fill(116, 92, yellow, yellow);
  painter.circle(116, 120, 10, green);
  painter.fill(116, 120, green, green);
  // Last, so the yellow housing outline holds it and the housing stays black.
  painter.fill(116, 18, yellow, yellow);
}

void road_curves_to_right(Painter& painter) {
  warning_diamond(painter, yellow, 15);
  polyline(painter, black, {{84, 88}, {84, 126}, {104, 126}, {104, 88}});
  painter.arc(128, 88, 24, black, kTop, kLeft);
  painter.arc(128, 88, 44, black, kTop, kLeft);
  polyline(painter, black, {{128, 52}, {128, 38}, {146, 58}, {128, 78}, {128, 64}});
  // Runs from the head through the gap in its back edge, round the bend and down the channel.
  painter.fill(132, 44, black, black);
}

void construction(Painter& painter) {
  plain_panel(painter, brown);
}

void side_road(Painter& painter) {
  warning_diamond(painter, yellow, 16);
  upright_road_bar(painter);
  painter.filled_box(60, 80, 104, 104, black);
}

void services_or_facilities(Painter& painter) {
  plain_panel(painter, blue);
}

void distance_or_direction(Painter& painter) {
  plain_panel(painter, green);
}

void guide(Painter& painter) {
  plain_panel(painter, white);
}

void detour(Painter& painter) {
  plain_panel_outline(painter, brown);
  polyline(
      painter, brown,
      {{50, 110}, {110, 110}, {110, 95}, {140, 125}, {110, 155}, {110, 140}, {50, 140}, {50, 110}});
  painter.fill(54, 114, brown, brown);
}

}  // namespace kerbwise::pictures
