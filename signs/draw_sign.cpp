#include <array>

#include "signs/pictures.h"
#include "signs/signs.h"

namespace kerbwise {

namespace {

using PictureRoutine = void (*)(Screen&);

// Routine n draws sign n; test and review both come through here.
constexpr std::array<PictureRoutine, kSignCount> kPictureRoutines = {
    pictures::school_zone,
    pictures::railroad,
    pictures::no_passing,
    pictures::yield,
    pictures::stop,
    pictures::hazard,
    pictures::no_right_turn,
    pictures::no_u_turn,
    pictures::crosswalk,
    pictures::downgrade,
    pictures::merge,
    pictures::slow_vehicle,
    pictures::crossroad,
    pictures::do_not_enter,
    pictures::traffic_light,
    pictures::road_curves_to_right,
    pictures::construction,
    pictures::side_road,
    pictures::services_or_facilities,
    pictures::distance_or_direction,
    pictures::guide,
    pictures::detour,
};

}  // namespace

void draw_sign(Screen& screen, int sign_index) {
  // Index 0 and everything past the table is no sign: the page stays exactly as it was.
  if (sign_index < 1 || sign_index > kSignCount) return;
  // Every picture starts on a cleared page, so it never depends on what was drawn before.
  screen.clear_screen();
  kPictureRoutines[static_cast<std::size_t>(sign_index - 1)](screen);
}

}  // namespace kerbwise
