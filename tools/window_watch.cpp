// Watches a program's window from outside, the way a user sees it: the window's contents are
// read back through X shared memory as fast as the X server answers, and keys are sent through
// XTest. CPU time is read from /proc in nanoseconds.
//   window_watch launch NAME PROGRAM [ARGUMENT...]
//       starts PROGRAM and prints "pid P", "window W" once a window titled NAME is shown,
//       "visible MS": the milliseconds from exec to the first picture that is not all black, and
//       "cpu_ns N": what PID's threads ran until then.
//   window_watch watch WINDOW MILLISECONDS PID [KEY] [--no-capture]
//       sends KEY (an X keysym name), then prints "change MS NOT_BLACK" for every change of the
//       window's contents for MILLISECONDS (MS after the key, NOT_BLACK the pixels that are not
//       black), and at the end "cpu_ns N": what PID's threads ran meanwhile. --no-capture only
//       waits, so that reading back a large window costs the program nothing.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Nanoseconds on a CPU, all threads of `pid` together (the first field of each schedstat).
long long cpu_ns(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  long long total = 0;
  DIR* directory = opendir(tasks.c_str());
  if (directory == nullptr) return -1;
  while (const dirent* entry = readdir(directory)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
    long long ns = 0;
    if (stat >> ns) total += ns;
  }
  closedir(directory);
  return total;
}

class Capture {
 public:
  Capture(Display* display, Window window) : display_(display), window_(window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window_, &attributes)) return;
    image_ =
        XShmCreateImage(display_, attributes.visual, unsigned(attributes.depth), ZPixmap, nullptr,
                        &shm_, unsigned(attributes.width), unsigned(attributes.height));
    if (image_ == nullptr) return;
    shm_.shmid =
        shmget(IPC_PRIVATE, std::size_t(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
    shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    shm_.readOnly = False;
    XShmAttach(display_, &shm_);
    XSync(display_, False);
    shmctl(shm_.shmid, IPC_RMID, nullptr);
  }
  ~Capture() {
    if (image_ == nullptr) return;
    XShmDetach(display_, &shm_);
    XSync(display_, False);
    shmdt(shm_.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // Reads the window; false while it cannot be read (gone, or not yet shown).
  bool take() {
    return image_ != nullptr && XShmGetImage(display_, window_, image_, 0, 0, AllPlanes);
  }
  std::size_t size() const { return std::size_t(image_->bytes_per_line) * image_->height; }
  const char* data() const { return image_->data; }
  long not_black() const {
    long count = 0;
    for (int y = 0; y < image_->height; ++y) {
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(image_->data + y * image_->bytes_per_line);
      for (int x = 0; x < image_->width; ++x) count += (row[x] & 0xFFFFFF) != 0;
    }
    return count;
  }

 private:
  Display* display_;
  Window window_;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
};

int ignore_errors(Display*, XErrorEvent*) {
  return 0;
}

Window shown_window(Display* display, const char* name) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* title = nullptr;
    XWindowAttributes attributes;
    if (XFetchName(display, children[i], &title) && title != nullptr) {
      if (std::strcmp(title, name) == 0 &&
          XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
      XFree(title);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Blocks until the X server reports a change among the top-level windows, or `until`.
bool window_event(Display* display, Clock::time_point until) {
  while (XPending(display) == 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
    poll(&descriptor, 1, static_cast<int>(left.count()));
  }
  XEvent event;
  XNextEvent(display, &event);
  return true;
}

int launch(Display* display, const char* name, char** command) {
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  const Clock::time_point start = Clock::now();
  const Clock::time_point give_up = start + std::chrono::seconds(60);
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execv(command[0], command);
    _exit(127);
  }
  std::printf("pid %d\n", pid);
  std::fflush(stdout);
  // A program may replace its first window (SDL does, to give it a GL context): a window that
  // goes away is looked for again.
  for (;;) {
    const Window window = shown_window(display, name);
    if (window == 0) {
      if (!window_event(display, give_up)) return 1;
      continue;
    }
    Capture capture(display, window);
    while (capture.take()) {
      if (capture.not_black() > 0) {
        const double visible_ms = ms_since(start);
        std::printf("window %lu\nvisible %.2f\ncpu_ns %lld\n", window, visible_ms, cpu_ns(pid));
        return 0;
      }
      if (Clock::now() > give_up) return 1;
    }
  }
}

int watch(Display* display, Window window, double duration_ms, pid_t pid, const char* key,
          bool capturing) {
  Capture capture(display, window);
  std::vector<char> last;
  if (capturing) {
    if (!capture.take()) return 1;
    last.assign(capture.data(), capture.data() + capture.size());
    std::printf("change 0 %ld\n", capture.not_black());
  }
  const long long cpu_before = cpu_ns(pid);
  if (key != nullptr) {
    // No window manager gives the window the focus.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key));
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
  }
  const Clock::time_point start = Clock::now();
  if (!capturing) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(duration_ms));
  }
  while (capturing && ms_since(start) < duration_ms) {
    if (!capture.take()) continue;
    if (std::memcmp(capture.data(), last.data(), last.size()) != 0) {
      std::printf("change %.2f %ld\n", ms_since(start), capture.not_black());
      last.assign(capture.data(), capture.data() + capture.size());
    }
  }
  std::printf("cpu_ns %lld\n", cpu_ns(pid) - cpu_before);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || argc < 4) {
    std::fprintf(stderr,
                 "usage: window_watch launch NAME PROGRAM... | watch WINDOW MS PID [KEY]\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);
  const std::string command = argv[1];
  if (command == "launch") return launch(display, argv[2], argv + 3);
  if (command == "watch" && argc >= 5) {
    const char* key = nullptr;
    bool capturing = true;
    for (int i = 5; i < argc; ++i) {
      if (std::strcmp(argv[i], "--no-capture") == 0) {
        capturing = false;
      } else {
        key = argv[i];
      }
    }
    return watch(display, std::strtoul(argv[2], nullptr, 0), std::atof(argv[3]),
                 static_cast<pid_t>(std::atoi(argv[4])), key, capturing);
  }
  return 2;
}
