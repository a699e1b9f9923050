#include "signs/pictures.h"

#include <initializer_list>

namespace kerbwise::pictures {

namespace {

using namespace colour;

// The angles of the arcs, as the pictures give them; the screen takes them as the exact top
// and left.
constexpr double kRight = 0;
constexpr double kTop = 1.57;
constexpr double kLeft = 3.14;

// A line from the first point to the second, then a line on to each further point: one Line
// step and its Line to steps.
void polyline(Screen& screen, int colour, std::initializer_list<Point> points) {
  const Point* point = points.begin();
  const Point first = *point++;
  const Point second = *point++;
  screen.line(first.x, first.y, second.x, second.y, colour);
  for (; point != points.end(); ++point) screen.line_to(point->x, point->y, colour);
}

void warning_diamond_outline(Screen& screen, int colour) {
  polyline(screen, colour, {{116, 12}, {202, 92}, {116, 168}, {28, 92}, {116, 12}});
}

// The signs seed the diamond's fill at different heights on its centre line, and the fill must
// stay exactly where each sign puts it.
void warning_diamond(Screen& screen, int colour, int fill_seed_y) {
  warning_diamond_outline(screen, colour);
  screen.fill(116, fill_seed_y, colour, colour);
}

void white_panel(Screen& screen) {
  screen.filled_box(58, 18, 200, 158, white);
}

// The inner radius and the seed that makes the ring solid differ between the two signs that
// carry it; the slash is the same in both.
void prohibition_ring(Screen& screen, int inner_radius, Point ring_seed) {
  screen.circle(128, 88, 60, red);
  screen.circle(128, 88, inner_radius, red);
  screen.fill(ring_seed.x, ring_seed.y, red, red);
  screen.line(106, 46, 166, 116, red);
  screen.line(94, 54, 154, 126, red);
  screen.fill(110, 52, red, red);
}

void plain_panel(Screen& screen, int colour) {
  screen.filled_box(20, 80, 170, 170, colour);
}

void plain_panel_outline(Screen& screen, int colour) {
  screen.box(20, 80, 170, 170, colour);
}

void upright_road_bar(Screen& screen) {
  screen.filled_box(104, 40, 128, 140, black);
}

}  // namespace

void school_zone(Screen& screen) {
  polyline(screen, yellow, {{116, 24}, {196, 92}, {196, 164}, {36, 164}, {36, 92}, {116, 24}});
  screen.fill(116, 28, yellow, yellow);
}

void railroad(Screen& screen) {
  screen.circle(128, 96, 75, yellow);
  screen.fill(128, 96, yellow, yellow);
  polyline(screen, black, {{168, 32}, {128, 80}, {88, 32}});
  polyline(screen, black, {{68, 48}, {112, 96}, {68, 144}});
  polyline(screen, black, {{88, 160}, {128, 112}, {168, 160}});
  polyline(screen, black, {{188, 48}, {144, 96}, {188, 144}});
  // Blackens the X out to the rim, and the rim with it where the arms cross it.
  screen.fill(128, 96, black, black);
  screen.circle(128, 96, 75, yellow);
}

void no_passing(Screen& screen) {
  polyline(screen, yellow, {{56, 36}, {232, 88}, {56, 142}, {56, 36}});
  screen.fill(64, 52, yellow, yellow);
}

void yield(Screen& screen) {
  polyline(screen, red, {{20, 10}, {200, 10}, {110, 170}, {20, 10}});
  screen.fill(30, 20, red, red);
  polyline(screen, white, {{50, 30}, {170, 30}, {110, 130}, {50, 30}});
  screen.fill(60, 40, white, white);
}

void stop(Screen& screen) {
  polyline(screen, red,
           {{84, 24},
            {156, 24},
            {192, 60},
            {192, 124},
            {156, 160},
            {84, 160},
            {48, 124},
            {48, 60},
            {84, 24}});
  screen.fill(88, 26, red, red);
}

void hazard(Screen& screen) {
  warning_diamond(screen, brown, 16);
}

void no_right_turn(Screen& screen) {
  white_panel(screen);
  prohibition_ring(screen, 48, {128, 39});
  // The arrow comes in two pieces whose slanted cuts leave the slash showing between them.
  polyline(screen, black, {{108, 72}, {108, 112}, {120, 112}, {120, 86}, {108, 72}});
  polyline(
      screen, black,
      {{138, 84}, {148, 84}, {148, 88}, {160, 76}, {148, 64}, {148, 72}, {128, 72}, {138, 84}});
  screen.fill(112, 100, black, black);
  screen.fill(140, 80, black, black);
}

void no_u_turn(Screen& screen) {
  white_panel(screen);
  screen.arc(128, 88, 32, black, kRight, kLeft);
  screen.arc(128, 88, 42, black, kRight, kLeft);
  screen.filled_box(160, 88, 170, 114, black);
  polyline(screen, black, {{86, 88}, {86, 94}, {80, 92}, {92, 114}, {102, 92}, {96, 94}, {96, 88}});
  // The head is open to the bend, so this one fill covers both.
  screen.fill(92, 110, black, black);
  // Drawn over the arrow, so the slash turns red whatever of the arrow it covers.
  prohibition_ring(screen, 50, {72, 88});
}

void crosswalk(Screen& screen) {
  warning_diamond(screen, yellow, 14);
  screen.circle(108, 48, 10, black);
  polyline(screen, black,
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
  screen.fill(108, 42, black, black);
  screen.fill(116, 60, black, black);
  screen.filled_box(56, 104, 176, 108, black);
  screen.filled_box(96, 144, 136, 148, black);
}

void downgrade(Screen& screen) {
  warning_diamond(screen, yellow, 14);
  polyline(screen, black, {{70, 120}, {165, 120}, {165, 90}, {70, 120}});
  screen.fill(163, 93, black, black);
  screen.circle(82, 112, 4, black);
  screen.fill(82, 112, black, black);
  screen.circle(100, 106, 4, black);
  screen.fill(100, 106, black, black);
  screen.circle(150, 90, 4, black);
  screen.fill(150, 90, black, black);
  polyline(screen, black,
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
  screen.fill(80, 105, black, black);
}

void merge(Screen& screen) {
  warning_diamond(screen, yellow, 14);
  polyline(screen, black,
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
  screen.fill(116, 37, black, black);
}

void slow_vehicle(Screen& screen) {
  polyline(screen, red,
           {{102, 8}, {144, 8}, {224, 128}, {196, 156}, {40, 156}, {16, 128}, {102, 8}});
  polyline(screen, red, {{124, 32}, {196, 128}, {48, 128}, {124, 32}});
  screen.fill(104, 16, red, red);
  // Brown spreads over the black inside the inner outline and stops at its red edge.
  screen.fill(124, 40, brown, red);
}

void crossroad(Screen& screen) {
  warning_diamond(screen, yellow, 14);
  upright_road_bar(screen);
  screen.filled_box(60, 80, 168, 104, black);
}

void do_not_enter(Screen& screen) {
  screen.circle(128, 96, 70, red);
  screen.box(53, 21, 204, 170, red);
  screen.box(72, 80, 184, 112, red);
  // Seeded above the circle's top row, so only the square outside the circle turns red.
  screen.fill(120, 32, red, red);
  screen.fill(76, 84, white, red);
}

void traffic_light(Screen& screen) {
  warning_diamond_outline(screen, yellow);
  screen.box(92, 48, 140, 136, yellow);
  screen.circle(116, 64, 10, red);
  screen.fill(116, 64, red, red);
  screen.circle(116, 92, 10, yellow);
  screen.fill(116, 92, yellow, yellow);
  screen.circle(116, 120, 10, green);
  screen.fill(116, 120, green, green);
  // Last, so the yellow housing outline holds it and the housing stays black.
  screen.fill(116, 18, yellow, yellow);
}

void road_curves_to_right(Screen& screen) {
  warning_diamond(screen, yellow, 15);
  polyline(screen, black, {{84, 88}, {84, 126}, {104, 126}, {104, 88}});
  screen.arc(128, 88, 24, black, kTop, kLeft);
  screen.arc(128, 88, 44, black, kTop, kLeft);
  polyline(screen, black, {{128, 52}, {128, 38}, {146, 58}, {128, 78}, {128, 64}});
  // Runs from the head through the gap in its back edge, round the bend and down the channel.
  screen.fill(132, 44, black, black);
}

void construction(Screen& screen) {
  plain_panel(screen, brown);
}

void side_road(Screen& screen) {
  warning_diamond(screen, yellow, 16);
  upright_road_bar(screen);
  screen.filled_box(60, 80, 104, 104, black);
}

void services_or_facilities(Screen& screen) {
  plain_panel(screen, blue);
}

void distance_or_direction(Screen& screen) {
  plain_panel(screen, green);
}

void guide(Screen& screen) {
  plain_panel(screen, white);
}

void detour(Screen& screen) {
  plain_panel_outline(screen, brown);
  polyline(
      screen, brown,
      {{50, 110}, {110, 110}, {110, 95}, {140, 125}, {110, 155}, {110, 140}, {50, 140}, {50, 110}});
  screen.fill(54, 114, brown, brown);
}

}  // namespace kerbwise::pictures
