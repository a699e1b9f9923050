#pragma once

// The picture routines, one a sign; the sign catalogue names each sign's own. Each one performs its
// sign's drawing steps with a painter whose page has just been cleared, one painter operation
// per step (on the screen, each one step), and touches nothing else.

#include "drawing/painter.h"

namespace kerbwise::pictures {

void school_zone(Painter& painter);
void railroad(Painter& painter);
void no_passing(Painter& painter);
void yield(Painter& painter);
void stop(Painter& painter);
void hazard(Painter& painter);
void no_right_turn(Painter& painter);
void no_u_turn(Painter& painter);
void crosswalk(Painter& painter);
void downgrade(Painter& painter);
void merge(Painter& painter);
void slow_vehicle(Painter& painter);
void crossroad(Painter& painter);
void do_not_enter(Painter& painter);
void traffic_light(Painter& painter);
void road_curves_to_right(Painter& painter);
void construction(Painter& painter);
void side_road(Painter& painter);
void services_or_facilities(Painter& painter);
void distance_or_direction(Painter& painter);
void guide(Painter& painter);
void detour(Painter& painter);

}  // namespace kerbwise::pictures
