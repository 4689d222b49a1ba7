// SPDX-License-Identifier: GPL-3.0-or-later
// velkbench: starts the game and the bare Qt window (the floor) under the X
// server named by DISPLAY, drives them from outside as a player would (X test
// key and pointer events), and measures:
//   - start-up: process start to the first window mapped, and the CPU time
//     spent until then;
//   - resident and anonymous memory on the settings window, on level 1 and
//     while 1.avi plays, and whether an OpenGL or LLVM library is mapped then
//     that the bare Qt window does not map;
//   - CPU while idle on the settings window and on level 1;
//   - CPU while 1.avi plays;
//   - Enter released in the answer box to the answer box mapped;
//   - Enter in the password box to the cut-scene's first frame, and closing a
//     playing cut-scene to the next level mapped;
//   - the peak resident and the peak anonymous memory over a whole game: the
//     settings window, level 1, two cut-scenes, level 3 won on "Leicht" and
//     the won screen.
// Every figure is the median over the runs. Prints a table and exits 0 when
// every figure meets its bar, 1 when one misses it, 2 on a usage error.
//
// One clock for everything: CLOCK_MONOTONIC, read in this process when it
// sends an event or receives one from the X server. CPU time is the kernel's
// run time of the process's threads (/proc/<pid>/task/*/schedstat, in
// nanoseconds); resident memory is VmRSS (and VmHWM for the peak) from
// /proc/<pid>/status, anonymous memory the Anonymous line of
// /proc/<pid>/smaps_rollup: the pages only this process's own data holds
// (heap, stacks, decoded pictures). The rest of the resident figure is
// mostly shared libraries' clean pages, which the kernel drops and reads
// again at will and which every Qt program shares; the anonymous figure is
// what the game costs the machine.
//
// Where it clicks and looks comes from the game's own layout constants.

// The game's headers come before X11's, whose macros (None, Bool, KeyPress...)
// would clash with Qt's names.
#include "screens/film.h"
#include "screens/gefangen.h"
#include "screens/schatz.h"
#include "screens/velk.h"
#include "screens/velkh.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- time, processes, /proc ----------------------------------------------------------------

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void sleepMs(double ms)
{
    if (ms <= 0)
        return;
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(std::fmod(ms, 1000.0) * 1e6)};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

struct Failed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The run time of the process's threads, in ms, from the kernel's per-thread
// schedstat (nanoseconds). /proc/<pid>/stat counts in clock ticks (10 ms),
// too coarse for a start-up of some tens of ms. A thread that has ended is no
// longer counted: the game ends none before its windows are up, and the
// figures taken over a stretch of time compare samples of living threads.
double cpuMs(pid_t pid)
{
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR *tasks = opendir(dir.c_str());
    if (!tasks)
        throw Failed("process " + std::to_string(pid) + " is gone");
    double ms = 0;
    while (const dirent *t = readdir(tasks)) {
        if (t->d_name[0] == '.')
            continue;
        std::ifstream sched(dir + "/" + t->d_name + "/schedstat");
        double ns = 0;
        if (sched >> ns)
            ms += ns / 1e6;
    }
    closedir(tasks);
    return ms;
}

// A field of /proc/<pid>/status in MiB: VmRSS, VmHWM.
double statusMiB(pid_t pid, const char *field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    const std::string key = std::string(field) + ":";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) / 1024.0;
    throw Failed("process " + std::to_string(pid) + " is gone");
}

double rssMiB(pid_t pid)
{
    return statusMiB(pid, "VmRSS");
}

// The process's anonymous memory in MiB, from the kernel's sum over its
// mappings.
double anonMiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Anonymous:", 0) == 0)
            return std::stod(line.substr(10)) / 1024.0;
    throw Failed("process " + std::to_string(pid) + " is gone");
}

// The anonymous memory has no high-water mark of its own: a thread reads it
// every 50 ms over a whole game and keeps the highest. Reading runs in this
// process; the kernel's walk over the game's page tables is charged here, not
// to the game's CPU figures.
class AnonPeak {
public:
    explicit AnonPeak(pid_t pid)
        : thread_([this, pid] {
            while (!stop_.load()) {
                try {
                    note(anonMiB(pid));
                } catch (const Failed &) {
                    return;
                }
                sleepMs(50);
            }
        })
    {}
    ~AnonPeak()
    {
        stop_ = true;
        thread_.join();
    }
    AnonPeak(const AnonPeak &) = delete;
    AnonPeak &operator=(const AnonPeak &) = delete;

    // A reading taken elsewhere counts as well.
    void note(double mib)
    {
        double seen = peak_.load();
        while (mib > seen && !peak_.compare_exchange_weak(seen, mib)) {}
    }
    double peak() const { return peak_.load(); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<double> peak_{0};
    std::thread thread_;
};

// The OpenGL and LLVM libraries the process has mapped, one name each.
std::vector<std::string> glLibraries(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);) {
        const auto slash = line.rfind('/');
        if (slash == std::string::npos)
            continue;
        const std::string name = line.substr(slash + 1);
        const bool gl = name.rfind("libGL", 0) == 0 || name.rfind("libEGL", 0) == 0 || name.rfind("libOpenGL", 0) == 0
            || name.rfind("libLLVM", 0) == 0 || name.rfind("libgallium", 0) == 0
            || name.find("_dri.so") != std::string::npos || name.find("swrast") != std::string::npos;
        if (gl && std::find(found.begin(), found.end(), name) == found.end())
            found.push_back(name);
    }
    return found;
}

struct Child {
    pid_t pid = -1;
    double startedMs = 0;
};

Child spawn(const std::string &program, const std::string &dir, const std::string &log)
{
    Child c;
    c.startedMs = nowMs();
    c.pid = fork();
    if (c.pid < 0)
        throw Failed("fork failed");
    if (c.pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    return c;
}

void finish(Child &c)
{
    if (c.pid <= 0)
        return;
    kill(c.pid, SIGKILL);
    waitpid(c.pid, nullptr, 0);
    c.pid = -1;
}

// ---- the X side ----------------------------------------------------------------------------

int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

struct Mapped {
    Window window = 0;
    double atMs = 0;
};

class X {
public:
    X()
    {
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            throw Failed("no X display (DISPLAY is unset or the server is not up)");
        int ev, err, major, minor;
        if (!XTestQueryExtension(display_, &ev, &err, &major, &minor))
            throw Failed("the X server has no XTEST extension");
        XSetErrorHandler(ignoreErrors);
        root_ = DefaultRootWindow(display_);
        trace_ = std::getenv("VELKBENCH_TRACE") != nullptr;
        netWmName_ = XInternAtom(display_, "_NET_WM_NAME", False);
        utf8_ = XInternAtom(display_, "UTF8_STRING", False);
        XSelectInput(display_, root_, SubstructureNotifyMask);
        XSync(display_, False);
    }
    ~X() { XCloseDisplay(display_); }

    // Forgets the events so far: a wait afterwards sees only what follows.
    void drain()
    {
        XSync(display_, False);
        while (XPending(display_)) {
            XEvent e;
            XNextEvent(display_, &e);
        }
    }

    std::string name(Window w)
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        std::string result;
        if (XGetWindowProperty(display_, w, netWmName_, 0, 1024, False, utf8_, &type, &format, &count, &after, &data)
                == Success
            && data && type == utf8_) {
            result.assign(reinterpret_cast<char *>(data), count);
            XFree(data);
            return result;
        }
        if (data)
            XFree(data);
        char *plain = nullptr;
        if (XFetchName(display_, w, &plain) && plain) {
            result = plain;
            XFree(plain);
        }
        return result;
    }

    // Waits for a top-level window with exactly this title (or the other one) to be mapped.
    Mapped waitMap(const std::string &title, double timeoutMs, const std::string &orTitle = "\x01")
    {
        const std::optional<Mapped> found = maybeMap(title, timeoutMs, orTitle);
        if (!found)
            throw Failed("no window \"" + title + "\" was mapped within " + std::to_string(int(timeoutMs)) + " ms");
        return *found;
    }

    // The same, where no window is an answer too.
    std::optional<Mapped> maybeMap(const std::string &title, double timeoutMs, const std::string &orTitle = "\x01")
    {
        std::optional<Mapped> found;
        wait(timeoutMs, [&](const XEvent &e, double at) {
            if (e.type != MapNotify || e.xmap.override_redirect)
                return false;
            if (trace_)
                std::fprintf(stderr, "  [%.1f] mapped 0x%lx \"%s\"\n", at, e.xmap.window, name(e.xmap.window).c_str());
            const std::string n = name(e.xmap.window);
            if (n != title && n != orTitle)
                return false;
            found = Mapped{e.xmap.window, at};
            return true;
        });
        return found;
    }

    double waitUnmap(Window w, double timeoutMs)
    {
        double when = -1;
        wait(timeoutMs, [&](const XEvent &e, double at) {
            if ((e.type == UnmapNotify && e.xunmap.window == w)
                || (e.type == DestroyNotify && e.xdestroywindow.window == w)) {
                when = at;
                return true;
            }
            return false;
        });
        if (when < 0)
            throw Failed("a window stayed mapped");
        return when;
    }

    // Waits until the window holds the keyboard focus, as the program gives it
    // itself on activation (there is no window manager).
    void waitFocus(Window w, double timeoutMs)
    {
        const double end = nowMs() + timeoutMs;
        for (;;) {
            Window focus;
            int revert;
            XGetInputFocus(display_, &focus, &revert);
            if (focus == w)
                return;
            if (nowMs() > end) {
                char buf[64];
                std::snprintf(buf, sizeof buf, " (it is on 0x%lx)", focus);
                throw Failed("the window \"" + name(w) + "\" did not take the keyboard focus" + buf);
            }
            sleepMs(1);
        }
    }

    // There is no window manager to give the focus to a new window, or back
    // when a box closes: do what one would. patienceMs lets the program
    // activate the window itself first.
    void refocus(Window w, double patienceMs = 0)
    {
        XSync(display_, False);
        for (const double end = nowMs() + patienceMs; nowMs() < end; sleepMs(1)) {
            Window focus;
            int revert;
            XGetInputFocus(display_, &focus, &revert);
            if (focus == w)
                return;
        }
        Window focus;
        int revert;
        XGetInputFocus(display_, &focus, &revert);
        if (focus == root_ || focus == None || focus == PointerRoot)
            XSetInputFocus(display_, w, RevertToParent, CurrentTime);
        waitFocus(w, 2000);
    }

    // Puts the pointer where no window of the game is, so it decides nothing.
    void parkPointer()
    {
        XTestFakeMotionEvent(display_, DefaultScreen(display_), DisplayWidth(display_, DefaultScreen(display_)) - 1,
                             DisplayHeight(display_, DefaultScreen(display_)) - 1, CurrentTime);
        XSync(display_, False);
    }

    void key(KeySym sym, bool press)
    {
        const KeyCode code = XKeysymToKeycode(display_, sym);
        XTestFakeKeyEvent(display_, code, press, CurrentTime);
        XFlush(display_);
    }

    void tap(KeySym sym)
    {
        key(sym, true);
        key(sym, false);
    }

    void type(const std::string &text)
    {
        for (const char c : text) {
            if (c >= 'A' && c <= 'Z') {
                key(XK_Shift_L, true);
                tap(static_cast<KeySym>(c - 'A' + 'a'));
                key(XK_Shift_L, false);
            } else if (c == ' ') {
                tap(XK_space);
            } else {
                tap(static_cast<KeySym>(static_cast<unsigned char>(c)));
            }
        }
        XSync(display_, False);
    }

    void click(int x, int y)
    {
        XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XSync(display_, False);
    }

    // Clicks at a point of a window's content; returns when the release was sent.
    double clickIn(Window w, int x, int y)
    {
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(display_, w, root_, x, y, &rx, &ry, &child);
        XTestFakeMotionEvent(display_, DefaultScreen(display_), rx, ry, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XFlush(display_);
        const double at = nowMs();
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XSync(display_, False);
        return at;
    }

    // The colour of one pixel of a window's content, 0xRRGGBB.
    unsigned long pixel(Window w, int x, int y)
    {
        XImage *image = XGetImage(display_, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            throw Failed("could not read the window's picture");
        const unsigned long p = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return p;
    }

    // A digest of a window's whole picture, to tell whether it changes.
    uint64_t digest(Window w)
    {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display_, w, &a))
            throw Failed("the window is gone");
        return digest(w, 0, 0, a.width, a.height);
    }

    // The same for a rectangle of it.
    uint64_t digest(Window w, int left, int top, int width, int height)
    {
        XImage *image = XGetImage(display_, w, left, top, width, height, AllPlanes, ZPixmap);
        if (!image)
            throw Failed("could not read the window's picture");
        uint64_t h = 1469598103934665603ull;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                h = (h ^ XGetPixel(image, x, y)) * 1099511628211ull;
        XDestroyImage(image);
        return h;
    }

private:
    template <class Match>
    void wait(double timeoutMs, Match match)
    {
        const double end = nowMs() + timeoutMs;
        for (;;) {
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                if (match(e, nowMs()))
                    return;
            }
            const double left = end - nowMs();
            if (left <= 0)
                return;
            pollfd p{ConnectionNumber(display_), POLLIN, 0};
            poll(&p, 1, std::max(1, int(std::min(left, 50.0))));
        }
    }

    Display *display_ = nullptr;
    Window root_ = 0;
    Atom netWmName_ = 0, utf8_ = 0;
    bool trace_ = false;
};

// ---- the measurements ----------------------------------------------------------------------

struct Options {
    std::string game, floor, media, log = "/dev/null";
    int runs = 5;
    double idleMs = 10000;
    double settleMs = 1000;
    double clipMs = 3000;
};

using Figures = std::map<std::string, double>; // one run's figures by key

// Resident and anonymous memory under one name: rss_<point>, anon_<point>.
void memoryFigures(pid_t pid, const std::string &point, Figures &f, AnonPeak *peak = nullptr)
{
    f["rss_" + point] = rssMiB(pid);
    f["anon_" + point] = anonMiB(pid);
    if (peak)
        peak->note(f["anon_" + point]);
}

// What settles a window before its memory is read and its idle time counted.
void idleFigures(pid_t pid, const Options &o, const std::string &point, const std::string &idleKey, Figures &f,
                 AnonPeak *peak = nullptr)
{
    sleepMs(o.settleMs);
    memoryFigures(pid, point, f, peak);
    const double c0 = cpuMs(pid);
    const double t0 = nowMs();
    sleepMs(o.idleMs);
    const double c1 = cpuMs(pid);
    const double t1 = nowMs();
    f[idleKey] = 100.0 * (c1 - c0) / (t1 - t0);
}

// The floor's OpenGL libraries: what a bare Qt window maps anyway.
std::vector<std::string> floorGl;

Figures floorRun(X &x, const Options &o)
{
    Figures f;
    x.drain();
    Child c = spawn(o.floor, ".", o.log);
    try {
        const Mapped m = x.waitMap("Boden", 20000);
        f["start_cpu"] = cpuMs(c.pid);
        f["start_ms"] = m.atMs - c.startedMs;
        idleFigures(c.pid, o, "settings", "idle_settings", f);
        floorGl = glLibraries(c.pid);
    } catch (const Failed &e) {
        std::fprintf(stderr, "  floor: %s\n", e.what());
    }
    finish(c);
    return f;
}

// Places in level 1's window: the task's row left of the answer box (a long
// task widens the label to the left), the ghost, and a pixel at the left end
// of the points gauge.
struct Area {
    int x, y, w, h;
};
constexpr Area kTask{0, TForm2::kOrtLos.y(), TForm2::kOrtLos2.x(), TForm2::kOrtLos.height()};
constexpr Area kGhost{TForm2::kOrtGespenst.x(), TForm2::kOrtGespenst.y(), TForm2::kOrtGespenst.width(),
                      TForm2::kOrtGespenst.height()};
constexpr int kGaugeX = TForm2::kOrtPun.x(), kGaugeY = TForm2::kOrtPun.y() + TForm2::kOrtPun.height() / 2;
constexpr unsigned long kGaugeBack = 0x808080;
// Level 3's client height, over which its bars grow, and the largest answer
// of a task on "Leicht" (29 - 0 + 14).
constexpr int kLevel3Height = 450;
constexpr int kMaxAnswerLeicht = 43;

// A pixel of a cut-scene's picture: neither the window's dark ground nor the
// black of a window not yet painted.
bool framePixel(unsigned long p)
{
    return p != 0x2d2d2d && p != 0;
}

// Types the password into the box the button opens and waits for the clip
// window and its first frame. The figure is Enter to the first frame, less
// the level's hand-over timer.
Mapped enterPassword(X &x, Window level, int buttonX, int buttonY, const std::string &password,
                     const std::string &title, double handOverMs, const std::string &key, Figures &f)
{
    x.refocus(level, 200);
    x.drain();
    x.clickIn(level, buttonX, buttonY);
    const Mapped ask = x.waitMap("Passwort", 3000);
    x.refocus(ask.window, 200);
    x.type(password);
    x.drain();
    x.key(XK_Return, true);
    const double enter = nowMs();
    x.key(XK_Return, false);
    const Mapped clip = x.waitMap(title, 5000);
    for (const double end = nowMs() + 5000;; sleepMs(0.5)) {
        const QRect &bild = TForm3::kBild;
        if (framePixel(x.pixel(clip.window, bild.x() + 100, bild.y() + 100))
            || framePixel(x.pixel(clip.window, bild.x() + 50, bild.y() + 170))) {
            f[key] = nowMs() - enter - handOverMs;
            return clip;
        }
        if (nowMs() > end)
            throw Failed("the cut-scene \"" + title + "\" shows no picture");
    }
}

// Clicks a cut-scene's eject button and waits for the next level's window.
Mapped closeClip(X &x, Window clip, int buttonX, int buttonY, const std::string &key, Figures &f)
{
    x.drain();
    const double clicked = x.clickIn(clip, buttonX, buttonY);
    const Mapped next = x.waitMap("Die Velk!", 5000);
    f[key] = next.atMs - clicked;
    return next;
}

Figures gameRun(X &x, const Options &o)
{
    Figures f;
    x.parkPointer();
    x.drain();
    Child c = spawn(o.game, o.media, o.log);
    const char *stage = "start-up";
    try {
        AnonPeak anonPeak(c.pid);
        // The settings window.
        const Mapped settings = x.waitMap("Einstellungen", 20000);
        f["start_cpu"] = cpuMs(c.pid);
        f["start_ms"] = settings.atMs - c.startedMs;
        idleFigures(c.pid, o, "settings", "idle_settings", f, &anonPeak);

        // "Leicht": level 3's rival is slow enough there for the driver,
        // which finds each answer by trying, to win the race.
        stage = "level 1";
        const QPoint leicht = TForm1::kOrtLeicht.center();
        x.clickIn(settings.window, leicht.x(), leicht.y());
        // Level 1: Enter presses OK, the default button.
        x.refocus(settings.window, 200);
        x.drain();
        x.key(XK_Return, true);
        const double released = nowMs();
        x.key(XK_Return, false);
        // The level windows carry the game's title, as its boxes do; no box
        // is open here.
        const Mapped level1 = x.waitMap("Die Velk!", 5000);
        f["level1_ms"] = level1.atMs - released;
        idleFigures(c.pid, o, "level1", "idle_level1", f, &anonPeak);

        // Answers 0, 1, 2, ... until one is right: a wrong answer keeps the
        // task, a right one brings the next (the ghost could as well, so a
        // try during which it came or went does not count).
        stage = "answers";
        x.refocus(level1.window, 200);
        auto task = [&] { return x.digest(level1.window, kTask.x, kTask.y, kTask.w, kTask.h); };
        auto ghost = [&] { return x.digest(level1.window, kGhost.x, kGhost.y, kGhost.w, kGhost.h); };
        std::vector<double> wrong;
        for (int answer = 0; answer < 300 && !f.count("richtig_ms"); ++answer) {
            const uint64_t task0 = task(), ghost0 = ghost();
            x.type(std::to_string(answer % 100));
            x.drain();
            x.key(XK_Return, true);
            const double enter = nowMs();
            x.key(XK_Return, false);
            const Mapped box = x.waitMap("Die Velk!", 3000);
            const double latency = box.atMs - enter;
            x.refocus(box.window, 200);
            x.tap(XK_Return);
            x.waitUnmap(box.window, 2000);
            x.refocus(level1.window);
            if (ghost() != ghost0)
                continue;
            if (task() == task0) {
                wrong.push_back(latency);
                continue;
            }
            f["richtig_ms"] = latency;
            sleepMs(50);
            if (x.pixel(level1.window, kGaugeX, kGaugeY) == kGaugeBack)
                std::fprintf(stderr, "  game: note: the points gauge still shows 0 after a right answer\n");
        }
        if (!wrong.empty()) {
            std::nth_element(wrong.begin(), wrong.begin() + wrong.size() / 2, wrong.end());
            f["fehler_ms"] = wrong[wrong.size() / 2];
        }

        // The password of level 2 leads to the first next-level clip, 200 ms
        // later (level 1's hand-over timer).
        stage = "password and clip";
        const QPoint password1 = TForm2::kOrtPasswort.center();
        const Mapped clip = enterPassword(x, level1.window, password1.x(), password1.y(), "rote Laterne",
                                          "Nächste Level.", 200, "clip1_first_ms", f);
        sleepMs(300);
        const double c0 = cpuMs(c.pid);
        const double t0 = nowMs();
        const uint64_t d0 = x.digest(clip.window);
        sleepMs(o.clipMs / 3);
        const uint64_t d1 = x.digest(clip.window);
        sleepMs(std::max(0.0, t0 + o.clipMs - nowMs()));
        const double c1 = cpuMs(c.pid);
        const double t1 = nowMs();
        memoryFigures(c.pid, "clip", f, &anonPeak);
        if (d0 == d1)
            throw Failed("the clip window's picture does not change: 1.avi is not playing");
        f["cpu_clip"] = 100.0 * (c1 - c0) / (t1 - t0);
        std::string extra;
        for (const std::string &name : glLibraries(c.pid))
            if (std::find(floorGl.begin(), floorGl.end(), name) == floorGl.end())
                extra += " " + name;
        f["gl_clip"] = extra.empty() ? 0 : 1;
        if (!extra.empty())
            std::fprintf(stderr, "  game: mapped while 1.avi plays, beyond the bare window:%s\n", extra.c_str());

        // Its eject button, while the clip still plays, leads to level 2.
        stage = "closing the clip";
        const QPoint eject = TForm3::kAuswurf.center();
        const Mapped level2 = closeClip(x, clip.window, eject.x(), eject.y(), "close1_ms", f);

        // Level 2's password: the second clip (100 ms hand-over), closed in turn.
        stage = "level 2 and the second clip";
        const QPoint password2 = TForm4::kOrtPasswort.center();
        const Mapped clip2 = enterPassword(x, level2.window, password2.x(), password2.y(), "Kerzen am Fels",
                                           "Nächster Level", 100, "clip2_first_ms", f);
        sleepMs(o.clipMs);
        const Mapped level3 = closeClip(x, clip2.window, eject.x(), eject.y(), "close2_ms", f);

        // Level 3 won: right answers grow the player's bar down its column
        // of the picture, wrong ones leave it, so the column tells them apart.
        stage = "level 3";
        const QRect &balken = TForm6::kOrtBalken;
        auto bar = [&] { return x.digest(level3.window, balken.x(), 0, balken.width(), kLevel3Height); };
        x.refocus(level3.window, 200);
        std::optional<Mapped> wonBox;
        for (int right = 0; !wonBox; ++right) {
            if (right > 200)
                throw Failed("the bar is not through after 200 right answers");
            const uint64_t bar0 = bar();
            bool found = false;
            for (int answer = 0; answer <= kMaxAnswerLeicht && !found; ++answer) {
                x.drain();
                x.type(std::to_string(answer));
                x.tap(XK_Return);
                const Mapped box = x.waitMap("Die Velk!", 3000);
                x.refocus(box.window, 200);
                x.drain();
                x.tap(XK_Return);
                x.waitUnmap(box.window, 2000);
                found = bar() != bar0;
                // The last right answer brings the "Gewonnen" box at once.
                if (found)
                    wonBox = x.maybeMap("Die Velk!", 150);
                if (!wonBox)
                    x.refocus(level3.window);
            }
            if (!found)
                throw Failed("no answer from 0 to " + std::to_string(kMaxAnswerLeicht) + " grew the bar");
        }
        stage = "the won screen";
        x.refocus(wonBox->window, 200);
        x.drain();
        x.tap(XK_Return);
        x.waitMap("Gewonnen", 5000);
        sleepMs(o.clipMs);
        f["rss_peak"] = statusMiB(c.pid, "VmHWM");
        anonPeak.note(anonMiB(c.pid));
        f["anon_peak"] = anonPeak.peak();
    } catch (const Failed &e) {
        std::fprintf(stderr, "  game (%s): %s\n", stage, e.what());
    }
    finish(c);
    return f;
}

// ---- the table -----------------------------------------------------------------------------

double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::vector<double> column(const std::vector<Figures> &runs, const std::string &key)
{
    std::vector<double> v;
    for (const Figures &f : runs)
        if (auto it = f.find(key); it != f.end())
            v.push_back(it->second);
    return v;
}

// TimesFloor compares with the floor's figure, TimesOwn with another of the
// game's own figures (ref).
enum class Bar { Info, TimesFloor, TimesOwn, Under };

struct Row {
    const char *key;
    const char *label;
    const char *unit;
    Bar bar;
    double limit;
    bool hasFloor;
    const char *ref = nullptr; // TimesOwn: the game's figure it is compared with
    bool worst = false;        // the worst run counts, not the median
};

const Row kRows[] = {
    {"start_ms", "start-up to settings window mapped", "ms", Bar::TimesFloor, 2.0, true},
    {"start_cpu", "CPU time until then", "ms", Bar::TimesFloor, 2.0, true},
    {"rss_settings", "resident memory, settings window shown", "MiB", Bar::TimesFloor, 1.5, true},
    {"anon_settings", "anonymous memory, settings window shown", "MiB", Bar::Info, 0, true},
    {"rss_level1", "resident memory, level 1 shown", "MiB", Bar::Info, 0, true},
    {"anon_level1", "anonymous memory, level 1 shown", "MiB", Bar::Info, 0, true},
    // Resident memory while a clip plays is mostly FFmpeg's libraries' clean
    // pages, which cost nothing and come back at will: for context only.
    {"rss_clip", "resident memory, 1.avi playing, against the settings window", "MiB", Bar::Info, 0, false,
     "rss_settings"},
    // What playing the first clip costs: measured, the settings window holds
    // 3.2 MiB and 1.avi playing 10.3 MiB (3.2 x), of which about 4 MiB are the
    // relocated data of the ~100 libraries Debian's FFmpeg pulls in
    // (copy-on-write pages no process shares), then the ghost's sound, the
    // level and clip windows and the clip's decoders, frames, queue and
    // picture. 3.5 x (11.3 MiB) leaves a megabyte for libraries that relocate
    // a little more elsewhere; a first clip that costs more than that on top
    // of today's fails. (What a stopped clip frees shows in anon_peak, not
    // here: this is the first clip.)
    {"anon_clip", "anonymous memory, 1.avi playing, against the settings window", "MiB", Bar::TimesOwn, 3.5, false,
     "anon_settings"},
    {"gl_clip", "OpenGL/LLVM library mapped beyond the floor's, 1.avi playing", "runs", Bar::Under, 0.5, false, nullptr,
     true},
    {"rss_peak", "peak resident memory (VmHWM), a whole game to the won screen", "MiB", Bar::Info, 0, true},
    {"anon_peak", "peak anonymous memory, a whole game to the won screen", "MiB", Bar::TimesFloor, 3.0, true},
    {"idle_settings", "CPU idle 10 s, settings window", "%", Bar::Under, 0.5, true},
    {"idle_level1", "CPU idle 10 s, level 1", "%", Bar::Under, 0.5, true},
    {"cpu_clip", "CPU while 1.avi plays", "%", Bar::Under, 5.0, false},
    {"richtig_ms", "Enter released to \"Richtig\" box", "ms", Bar::Under, 50.0, false},
    {"fehler_ms", "Enter released to \"Fehler!\" box", "ms", Bar::Under, 50.0, false},
    {"level1_ms", "Enter on settings to level 1 mapped", "ms", Bar::Info, 0, false},
    {"clip1_first_ms", "password to 1.avi's first frame, less Go's 200 ms", "ms", Bar::Under, 50.0, false},
    {"close1_ms", "closing 1.avi while it plays to level 2 mapped", "ms", Bar::Under, 20.0, false},
    {"clip2_first_ms", "password to 3.avi's first frame, less Go's 100 ms", "ms", Bar::Info, 0, false},
    {"close2_ms", "closing 3.avi to level 3 mapped", "ms", Bar::Info, 0, false},
};

std::string number(double v)
{
    if (std::isnan(v))
        return "n/a";
    char buf[32];
    std::snprintf(buf, sizeof buf, std::fabs(v) < 10 ? "%.2f" : "%.1f", v);
    return buf;
}

// Three decimals, so that a ratio just over its bar does not read as on it.
std::string ratioText(double r)
{
    if (std::isnan(r))
        return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", r);
    return buf;
}

// Idle figures are compared with the floor's idle figure of the one window it has.
std::string floorKey(const std::string &key)
{
    if (key == "idle_level1")
        return "idle_settings";
    if (key == "rss_level1" || key == "rss_peak")
        return "rss_settings";
    if (key == "anon_level1" || key == "anon_peak")
        return "anon_settings";
    return key;
}

bool report(const std::vector<Figures> &game, const std::vector<Figures> &floor, int runs)
{
    std::printf("\n| figure | game | floor | ratio | bar | ok |\n|---|---:|---:|---:|---|---|\n");
    bool all = true;
    for (const Row &r : kRows) {
        const auto g = column(game, r.key);
        const double gm = r.worst ? (g.empty() ? NAN : *std::max_element(g.begin(), g.end())) : median(g);
        const double fm = r.hasFloor ? median(column(floor, floorKey(r.key)))
            : r.ref                  ? median(column(game, r.ref))
                                     : NAN;
        const double ratio = fm > 0 ? gm / fm : NAN;
        std::string bar = "-", ok = "-";
        bool pass = true;
        if (r.bar == Bar::TimesFloor) {
            bar = "<= " + number(r.limit) + " x floor";
            pass = !std::isnan(ratio) && ratio <= r.limit;
        } else if (r.bar == Bar::TimesOwn) {
            bar = "<= " + number(r.limit) + " x " + r.ref;
            pass = !std::isnan(ratio) && ratio <= r.limit;
        } else if (r.bar == Bar::Under) {
            bar = "< " + number(r.limit) + " " + r.unit;
            pass = !std::isnan(gm) && gm < r.limit;
        }
        if (r.bar != Bar::Info) {
            // A figure needs every run: a run that did not reach the state counts as a miss.
            if (static_cast<int>(g.size()) < runs)
                pass = false;
            ok = pass ? "yes" : "NO";
            all = all && pass;
        }
        std::string label = std::string(r.label) + " (" + r.unit + ")";
        if (static_cast<int>(g.size()) < runs)
            label += " [" + std::to_string(g.size()) + "/" + std::to_string(runs) + " runs]";
        std::printf("| %s | %s | %s | %s | %s | %s |\n", label.c_str(), number(gm).c_str(),
                    r.hasFloor || r.ref ? number(fm).c_str() : "-", ratioText(ratio).c_str(), bar.c_str(), ok.c_str());
    }
    std::printf("\nMedian of %d runs each; the floor is a bare Qt Widgets window of the settings\n"
                "window's size. Its one window stands in for level 1 and the game's peak in the\n"
                "memory and idle rows; the memory while 1.avi plays is set against the game's\n"
                "own settings window (that column then holds the game's figure). Anonymous\n"
                "memory is the Anonymous line of /proc/PID/smaps_rollup: the process's own\n"
                "data; the rest of the resident figure is mostly shared libraries' clean pages,\n"
                "which the kernel can drop and read again. Its peak is the highest of readings\n"
                "every 50 ms from start-up to the won screen (level 3 won on \"Leicht\"). Start-up\n"
                "runs from fork() to the MapNotify of the window; CPU is the kernel's run time\n"
                "of the process's threads (schedstat, ns). \"Richtig\" is the first right\n"
                "answer found by answering 0, 1, 2, ... (a wrong answer keeps the task);\n"
                "\"Fehler!\" is the median over the wrong answers of a run. Latencies run from\n"
                "the X test key release to the MapNotify of the box, both on one clock here;\n"
                "a first frame is the first pixel of the clip's picture read back from the X\n"
                "server. Game and floor runs alternate which goes first.\n",
                runs);
    return all;
}

void printRun(const char *who, int run, const Figures &f)
{
    std::printf("  %s run %d:", who, run);
    for (const auto &[k, v] : f)
        std::printf(" %s=%s", k.c_str(), number(v).c_str());
    std::printf("\n");
    std::fflush(stdout);
}

int usage()
{
    std::fprintf(stderr,
                 "usage: velkbench --game PATH --floor PATH --media DIR [--runs N] [--idle-ms MS]\n"
                 "                 [--settle-ms MS] [--log FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return usage();
        const std::string v = argv[++i];
        if (a == "--game")
            o.game = v;
        else if (a == "--floor")
            o.floor = v;
        else if (a == "--media")
            o.media = v;
        else if (a == "--runs")
            o.runs = std::stoi(v);
        else if (a == "--idle-ms")
            o.idleMs = std::stod(v);
        else if (a == "--settle-ms")
            o.settleMs = std::stod(v);
        else if (a == "--log")
            o.log = v;
        else
            return usage();
    }
    if (o.game.empty() || o.floor.empty() || o.media.empty() || o.runs < 1)
        return usage();
    signal(SIGPIPE, SIG_IGN);

    try {
        X x;
        std::vector<Figures> game, floor;
        // Side by side, taking turns at going first, so a slow stretch of
        // the machine falls on both alike. The floor goes first in the first
        // run: the game's mapped libraries are set against the floor's.
        for (int run = 1; run <= o.runs; ++run) {
            for (int turn = 0; turn < 2; ++turn) {
                if ((run + turn) % 2 == 1) {
                    floor.push_back(floorRun(x, o));
                    printRun("floor", run, floor.back());
                } else {
                    game.push_back(gameRun(x, o));
                    printRun("game ", run, game.back());
                }
            }
        }
        return report(game, floor, o.runs) ? 0 : 1;
    } catch (const Failed &e) {
        std::fprintf(stderr, "velkbench: %s\n", e.what());
        return 2;
    }
}
