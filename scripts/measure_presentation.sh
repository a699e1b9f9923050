#!/usr/bin/env bash
# What the window costs, next to the floor: a minimal SDL2 program of our own that opens the
# same 800x600 window with no GL and only fills it. Both run in turn on one private Xvfb server
# and are watched from outside, the way a user sees them: the window's contents are captured
# through X shared memory every millisecond or so, and keys are sent through XTest.
#   scripts/measure_presentation.sh [KERBWISE [OPTION...]]
# Without KERBWISE, a Release build of this tree (build/measure-presentation); OPTIONs go to
# kerbwise (--gpu, say). Prints one table: resident memory at the menu, exec to the first
# visible picture, CPU over a whole review, key to screen, and how long a sign (2 s) and a
# 1-second pause stay on screen. A measurement, not a test: the figures vary with the machine
# and its load.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source-path=SCRIPTDIR source=../tests/window/xvfb_session.sh
. "$root/tests/window/xvfb_session.sh"
kerbwise=${1:-}
kerbwise_options=("${@:2}")
work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  if [ -n "${KERBWISE_MEASURE_KEEP:-}" ]; then echo "files in $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

if [ -z "$kerbwise" ]; then
  build=$root/build/measure-presentation
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKERBWISE_TESTS=OFF >/dev/null
  cmake --build "$build" -j 6 --target kerbwise >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; exit 1; }
  kerbwise=$build/kerbwise
fi

# The floor: a window, its surface filled, a new colour at each key.
cat >"$work/floor.c" <<'EOF'
#include <SDL.h>

static void fill(SDL_Window* window, Uint8 level) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == NULL) return;
  SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, level, level, level));
  SDL_UpdateWindowSurface(window);
}

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        800, 600, SDL_WINDOW_RESIZABLE);
  if (window == NULL) return 1;
  Uint8 level = 0x55;
  fill(window, level);
  SDL_Event event;
  while (SDL_WaitEvent(&event)) {
    if (event.type == SDL_QUIT) break;
    if (event.type == SDL_KEYDOWN) {
      level = (Uint8)(level == 0x55 ? 0xAA : 0x55);
      fill(window, level);
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
      fill(window, level);
    }
  }
  SDL_Quit();
  return 0;
}
EOF

# The watcher. launch NAME CMD...: starts CMD and prints its pid, its window once it is shown
# and the milliseconds from exec to the first capture that is not all black. watch WINDOW MS
# [KEY]: sends KEY, then prints every change of the window's contents for MS milliseconds as
# "change MS_AFTER_KEY NOT_BLACK_PIXELS".
cat >"$work/watch.cpp" <<'EOF'
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using Clock = std::chrono::steady_clock;

static double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Capture {
  Display* display;
  Window window;
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  Capture(Display* d, Window w) : display(d), window(w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a)) return;
    image = XShmCreateImage(display, a.visual, static_cast<unsigned>(a.depth), ZPixmap, nullptr,
                            &shm, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height));
    shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line * image->height),
                       IPC_CREAT | 0600);
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    XShmAttach(display, &shm);
    XSync(display, False);
    shmctl(shm.shmid, IPC_RMID, nullptr);
  }
  ~Capture() {
    if (image == nullptr) return;
    XShmDetach(display, &shm);
    XSync(display, False);
    shmdt(shm.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  // The contents' hash and how many pixels are not black; false while it cannot be read.
  bool take(std::uint64_t& hash, long& not_black) {
    if (image == nullptr || !XShmGetImage(display, window, image, 0, 0, AllPlanes)) return false;
    hash = 1469598103934665603ull;
    not_black = 0;
    for (int y = 0; y < image->height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
      for (int x = 0; x < image->width; ++x) {
        const std::uint32_t pixel = row[x] & 0xFFFFFF;
        hash = (hash ^ pixel) * 1099511628211ull;
        not_black += pixel != 0;
      }
    }
    return true;
  }
};

static int ignore_errors(Display*, XErrorEvent*) { return 0; }

static Window shown_window(Display* display, const char* name) {
  Window root_return, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count))
    return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* title = nullptr;
    XWindowAttributes a;
    if (XFetchName(display, children[i], &title) && title != nullptr) {
      if (std::strcmp(title, name) == 0 && XGetWindowAttributes(display, children[i], &a) &&
          a.map_state == IsViewable)
        found = children[i];
      XFree(title);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || argc < 4) return 2;
  XSetErrorHandler(ignore_errors);
  const std::string command = argv[1];
  if (command == "launch") {
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      execv(argv[3], argv + 3);
      _exit(127);
    }
    std::printf("pid %d\n", pid);
    // A program may replace its first window (SDL does, to give it a GL context): a window
    // that goes away is looked for again.
    Window window = 0;
    for (bool shown = false; !shown;) {
      if (ms_since(start) > 20000) return 1;
      window = shown_window(display, argv[2]);
      if (window == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        continue;
      }
      Capture capture(display, window);
      for (;;) {
        std::uint64_t hash;
        long not_black;
        if (!capture.take(hash, not_black)) break;
        if (not_black > 0) {
          shown = true;
          break;
        }
        if (ms_since(start) > 20000) return 1;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    }
    std::printf("window %lu\n", window);
    std::printf("visible %.1f\n", ms_since(start));
    return 0;
  }
  if (command == "watch") {
    const Window window = std::strtoul(argv[2], nullptr, 0);
    const double duration_ms = std::atof(argv[3]);
    Capture capture(display, window);
    std::uint64_t last = 0;
    long not_black = 0;
    capture.take(last, not_black);
    std::printf("change 0 %ld\n", not_black);
    if (argc > 4) {
      // No window manager gives the window the focus.
      XSetInputFocus(display, window, RevertToParent, CurrentTime);
      XSync(display, False);
      const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(argv[4]));
      XTestFakeKeyEvent(display, code, True, CurrentTime);
      XTestFakeKeyEvent(display, code, False, CurrentTime);
      XFlush(display);
    }
    const Clock::time_point start = Clock::now();
    while (ms_since(start) < duration_ms) {
      std::uint64_t hash;
      if (capture.take(hash, not_black) && hash != last) {
        std::printf("change %.1f %ld\n", ms_since(start), not_black);
        std::fflush(stdout);
        last = hash;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return 0;
  }
  return 2;
}
EOF
cc -O2 -o "$work/floor" "$work/floor.c" $(pkg-config --cflags --libs sdl2)
c++ -O2 -std=c++17 -o "$work/watch" "$work/watch.cpp" -lX11 -lXext -lXtst
watch=$work/watch

# A black root, so that a window shows nothing but black until its program draws.
start_xvfb 1280x1024x24 -br

# launch NAME PROGRAM...: sets program_pid, window and visible_ms.
launch() {
  local name=$1
  shift
  "$watch" launch "$name" "$@" >"$work/launch.out"
  program_pid=$(awk '/^pid/ {print $2}' "$work/launch.out")
  window=$(awk '/^window/ {print $2}' "$work/launch.out")
  visible_ms=$(awk '/^visible/ {print $2}' "$work/launch.out")
  [ -n "$visible_ms" ] || { echo "$name: no window showed" >&2; exit 1; }
}
finish() {
  kill -TERM "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
status_field() { awk -v f="$2:" '$1 == f {print $2}' "/proc/$1/status"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# The first change after the key that shows something other than black.
key_to_screen() { awk '$1 == "change" && $2 > 0 && $3 > 0 {print $2; exit}'; }

starts=5
keys=(a b c d e)
for program in kerbwise floor; do
  if [ "$program" = kerbwise ]; then command=("$kerbwise" "${kerbwise_options[@]}") name=KERBWISE; else command=("$work/floor") name=floor; fi
  for _ in $(seq 1 "$starts"); do
    launch "$name" "${command[@]}"
    echo "$visible_ms" >>"$work/$program.visible"
    finish
  done
  launch "$name" "${command[@]}"
  sleep 1.5 # kerbwise: the banner's second, then the title and the menu
  # The window now, should the program have replaced the one first shown.
  window=$(xdotool search --onlyvisible --pid "$program_pid" --name "^$name\$" | tail -n 1)
  eval "${program}_rss=$(status_field "$program_pid" VmRSS)"
  eval "${program}_threads=$(status_field "$program_pid" Threads)"

  # A whole review from its key (the floor: as long, idle), then the keys of the name prompt.
  ticks_before=$(cpu_ticks "$program_pid")
  "$watch" watch "$window" 46500 r >"$work/$program.review"
  eval "${program}_ticks=$(($(cpu_ticks "$program_pid") - ticks_before))"
  key_to_screen <"$work/$program.review" >"$work/$program.keys"
  sleep 1.5 # kerbwise: after the review, the banner's second again
  "$watch" watch "$window" 1000 t | key_to_screen >>"$work/$program.keys"
  for key in "${keys[@]}"; do
    "$watch" watch "$window" 500 "$key" | key_to_screen >>"$work/$program.keys"
  done
  finish
done
hz=$(getconf CLK_TCK)

# Each slide of the review: the sign alone, then with its name, then (briefly, and perhaps too
# briefly to be seen) black while the next is drawn out of sight. So the pictures that are not
# black alternate: a sign, its name, the next sign, and so on.
awk '$1 == "change" && $2 > 0 {
       if ($3 == 0) { if (shown != "" && ended == "") ended = $2; next }
       if (++n % 2 == 1) {
         if (shown != "") print "sign", (ended != "" ? ended : $2) - shown
         shown = $2; ended = ""
       } else {
         print "pause", $2 - shown
       }
     }' "$work/kerbwise.review" >"$work/slides"
range() {
  awk -v what="$1" '$1 == what {n++; v = $2; if (n == 1 || v < lo) lo = v; if (n == 1 || v > hi) hi = v; sum += v}
    END {if (n) printf "%.1f to %.1f ms (%d)", lo, hi, n; else printf "none seen"}' "$work/slides"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else printf "-"}'; }
k_visible=$(median <"$work/kerbwise.visible")
f_visible=$(median <"$work/floor.visible")
k_key=$(median <"$work/kerbwise.keys")
f_key=$(median <"$work/floor.keys")
k_key_max=$(sort -n "$work/kerbwise.keys" | tail -n 1)
f_key_max=$(sort -n "$work/floor.keys" | tail -n 1)
per_mille() { awk -v t="$1" -v hz="$hz" 'BEGIN {printf "%.1f", 1000 * t / hz / 46.5}'; }

printf '%-44s %18s %18s %8s\n' "" "kerbwise" "floor" "ratio"
printf '%-44s %15.1f MB %15.1f MB %8s\n' "resident memory at the menu" \
  "$(awk -v k="$kerbwise_rss" 'BEGIN {print k / 1024}')" \
  "$(awk -v k="$floor_rss" 'BEGIN {print k / 1024}')" "$(ratio "$kerbwise_rss" "$floor_rss")"
printf '%-44s %18s %18s\n' "threads at the menu" "$kerbwise_threads" "$floor_threads"
printf '%-44s %15.1f ms %15.1f ms %8s\n' "exec to first visible picture (median of $starts)" \
  "$k_visible" "$f_visible" "$(ratio "$k_visible" "$f_visible")"
printf '%-44s %12s per mille %9s per mille\n' "CPU over a whole review (46.5 s)" \
  "$(per_mille "$kerbwise_ticks")" "$(per_mille "$floor_ticks")"
printf '%-44s %15.1f ms %15.1f ms %8s\n' "key to screen, median of $(wc -l <"$work/kerbwise.keys")" \
  "$k_key" "$f_key" "$(ratio "$k_key" "$f_key")"
printf '%-44s %15.1f ms %15.1f ms\n' "key to screen, slowest" "$k_key_max" "$f_key_max"
printf '%-44s %s\n' "a 2-second sign on screen" "$(range sign)"
printf '%-44s %s\n' "a 1-second pause on screen" "$(range pause)"
