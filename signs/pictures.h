#pragma once

// The 22 picture routines; the sign catalogue names each sign's own. Each one performs its
// sign's drawing steps on the active page, which draw_sign has just cleared, one screen
// operation per step, and touches nothing else.

#include "platform/screen.h"

namespace kerbwise::pictures {

void school_zone(Screen& screen);
void railroad(Screen& screen);
void no_passing(Screen& screen);
void yield(Screen& screen);
void stop(Screen& screen);
void hazard(Screen& screen);
void no_right_turn(Screen& screen);
void no_u_turn(Screen& screen);
void crosswalk(Screen& screen);
void downgrade(Screen& screen);
void merge(Screen& screen);
void slow_vehicle(Screen& screen);
void crossroad(Screen& screen);
void do_not_enter(Screen& screen);
void traffic_light(Screen& screen);
void road_curves_to_right(Screen& screen);
void construction(Screen& screen);
void side_road(Screen& screen);
void services_or_facilities(Screen& screen);
void distance_or_direction(Screen& screen);
void guide(Screen& screen);
void detour(Screen& screen);

}  // namespace kerbwise::pictures
