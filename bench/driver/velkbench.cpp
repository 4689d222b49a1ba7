// SPDX-License-Identifier: GPL-3.0-or-later
// velkbench: starts the game and its two floors under the X server named by
// DISPLAY, drives the game from outside as a player would (X test key and
// pointer events), and measures:
//   - start-up: process start to the first window mapped, and the CPU time
//     spent until then, against the text floor (a Qt window with a label, a
//     radio button and a push button), over many start-ups of each;
//   - resident, anonymous and shared memory on the settings window, on level
//     1 and while 1.avi plays, and whether an OpenGL or LLVM library is mapped
//     then that the text floor does not map;
//   - CPU while idle on the settings window and on level 1;
//   - CPU while 1.avi plays;
//   - Enter released in the answer box to the answer box mapped;
//   - Enter in the password box to the cut-scene's first frame, and closing a
//     playing cut-scene to the next level mapped;
//   - the peak memory over a whole game (the settings window, level 1, two
//     cut-scenes, level 3 won on "Leicht" and the won screen) against the
//     clip floor's peak: the text floor's window, which also links the clip
//     module's FFmpeg libraries and decodes one picture of 1.avi.
// Every figure is the median over the runs; a ratio with a bar comes with its
// spread. Prints a table and exits 0 when every figure meets its bar, 1 when
// one misses it, 2 on a usage error.
//
// One clock for everything: CLOCK_MONOTONIC, read in this process when it
// sends an event or receives one from the X server. CPU time is the kernel's
// run time of the process's threads (/proc/<pid>/task/*/schedstat, in
// nanoseconds); resident memory is VmRSS (and VmHWM for the peak) from
// /proc/<pid>/status, anonymous memory the Anonymous line of
// /proc/<pid>/smaps_rollup: the pages only this process's own data holds
// (heap, stacks, decoded pictures), and shared memory the RssShmem line of
// /proc/<pid>/status: the windows' backing stores, which the process shares
// with the X server. Anonymous plus shared memory is what the game costs the
// machine; the rest of the resident figure is mostly shared libraries' clean
// pages, which the kernel drops and reads again at will and which every Qt
// program shares.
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

// The process's shared memory in MiB: the X shared memory of its windows'
// backing stores, and any other shared mapping it has touched.
double shmemMiB(pid_t pid)
{
    return statusMiB(pid, "RssShmem");
}

// Anonymous and shared memory have no high-water mark of their own: a thread
// reads both every 50 ms from the process's start and keeps the highest of
// each and of their sum. Reading runs in this process; the kernel's walk over
// the program's page tables is charged here, not to its CPU figures.
class MemoryPeak {
public:
    explicit MemoryPeak(pid_t pid)
        : thread_([this, pid] {
            while (!stop_.load()) {
                try {
                    note(anonMiB(pid), shmemMiB(pid));
                } catch (const Failed &) {
                    return;
                } catch (const std::exception &) {
                    // Read while the process was still starting: the next one counts.
                }
                sleepMs(50);
            }
        })
    {}
    ~MemoryPeak()
    {
        stop_ = true;
        thread_.join();
    }
    MemoryPeak(const MemoryPeak &) = delete;
    MemoryPeak &operator=(const MemoryPeak &) = delete;

    // A reading taken elsewhere counts as well.
    void note(double anon, double shmem)
    {
        raise(anon_, anon);
        raise(shmem_, shmem);
        raise(sum_, anon + shmem);
    }
    double anon() const { return anon_.load(); }
    double shmem() const { return shmem_.load(); }
    double sum() const { return sum_.load(); }

private:
    static void raise(std::atomic<double> &peak, double mib)
    {
        double seen = peak.load();
        while (mib > seen && !peak.compare_exchange_weak(seen, mib)) {}
    }

    std::atomic<bool> stop_{false};
    std::atomic<double> anon_{0}, shmem_{0}, sum_{0};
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
    std::string game, floor, floorClip, media, log = "/dev/null";
    int runs = 5;
    // Start-ups only, each of the game and the text floor, on top of the
    // runs': start-up CPU varies by a tenth and more from one start to the
    // next on a shared machine, and its bar leaves a margin of a few per
    // cent, which the spread of the median of 45 sometimes filled alone.
    int startups = 95;
    double idleMs = 10000;
    double settleMs = 1000;
    double clipMs = 3000;
};

using Figures = std::map<std::string, double>; // one run's figures by key

// Resident, anonymous and shared memory under one name: rss_<point>,
// anon_<point>, shm_<point>, and mem_<point> for anonymous plus shared.
void memoryFigures(pid_t pid, const std::string &point, Figures &f, MemoryPeak *peak = nullptr)
{
    f["rss_" + point] = rssMiB(pid);
    const double anon = anonMiB(pid), shmem = shmemMiB(pid);
    f["anon_" + point] = anon;
    f["shm_" + point] = shmem;
    f["mem_" + point] = anon + shmem;
    if (peak)
        peak->note(anon, shmem);
}

void peakFigures(pid_t pid, MemoryPeak &peak, Figures &f)
{
    f["rss_peak"] = statusMiB(pid, "VmHWM");
    peak.note(anonMiB(pid), shmemMiB(pid));
    f["anon_peak"] = peak.anon();
    f["shm_peak"] = peak.shmem();
    f["mem_peak"] = peak.sum();
}

// What settles a window before its memory is read and its idle time counted.
void idleFigures(pid_t pid, const Options &o, const std::string &point, const std::string &idleKey, Figures &f,
                 MemoryPeak *peak = nullptr)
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

// The text floor's OpenGL libraries: what a Qt window maps anyway.
std::vector<std::string> floorGl;

// The text floor's window stands for the settings window; its idle time is
// counted as the game's is.
Figures textFloorRun(X &x, const Options &o)
{
    Figures f;
    x.drain();
    Child c = spawn(o.floor, o.media, o.log);
    try {
        MemoryPeak peak(c.pid);
        const Mapped m = x.waitMap("Boden", 20000);
        f["start_cpu"] = cpuMs(c.pid);
        f["start_ms"] = m.atMs - c.startedMs;
        idleFigures(c.pid, o, "settings", "idle_settings", f, &peak);
        peakFigures(c.pid, peak, f);
        floorGl = glLibraries(c.pid);
    } catch (const Failed &e) {
        std::fprintf(stderr, "  text floor: %s\n", e.what());
    }
    finish(c);
    return f;
}

// The clip floor decodes its picture before its window shows; its memory is
// read once the window has settled, and its peak from its start, as the
// game's.
Figures clipFloorRun(X &x, const Options &o)
{
    Figures f;
    x.drain();
    Child c = spawn(o.floorClip, o.media, o.log);
    try {
        MemoryPeak peak(c.pid);
        x.waitMap("Boden mit Film", 20000);
        sleepMs(o.settleMs);
        memoryFigures(c.pid, "clip", f, &peak);
        peakFigures(c.pid, peak, f);
    } catch (const Failed &e) {
        std::fprintf(stderr, "  clip floor: %s\n", e.what());
    }
    finish(c);
    return f;
}

// Start-up alone: the program's first window mapped, and its CPU time then.
Figures startupRun(X &x, const Options &o, const std::string &program, const std::string &title)
{
    Figures f;
    x.parkPointer();
    x.drain();
    Child c = spawn(program, o.media, o.log);
    try {
        const Mapped m = x.waitMap(title, 20000);
        f["start_cpu"] = cpuMs(c.pid);
        f["start_ms"] = m.atMs - c.startedMs;
    } catch (const Failed &e) {
        std::fprintf(stderr, "  start-up of %s: %s\n", program.c_str(), e.what());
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
        MemoryPeak peak(c.pid);
        // The settings window.
        const Mapped settings = x.waitMap("Einstellungen", 20000);
        f["start_cpu"] = cpuMs(c.pid);
        f["start_ms"] = settings.atMs - c.startedMs;
        idleFigures(c.pid, o, "settings", "idle_settings", f, &peak);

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
        idleFigures(c.pid, o, "level1", "idle_level1", f, &peak);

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
        memoryFigures(c.pid, "clip", f, &peak);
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
        memoryFigures(c.pid, "won", f, &peak);
        peakFigures(c.pid, peak, f);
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

// The ratio of game to floor, run by run: the n-th game run with the n-th
// floor run, which ran next to it.
std::vector<double> pairedRatios(const std::vector<Figures> &game, const std::vector<Figures> &floor,
                                 const std::string &key, const std::string &floorKey)
{
    std::vector<double> r;
    for (size_t i = 0; i < game.size() && i < floor.size(); ++i) {
        const auto g = game[i].find(key);
        const auto f = floor[i].find(floorKey);
        if (g != game[i].end() && f != floor[i].end() && f->second > 0)
            r.push_back(g->second / f->second);
    }
    return r;
}

// The median of the paired ratios and its spread: half the width of the
// distribution-free 95 % confidence interval of a median (the order
// statistics n/2 -+ 0.98 sqrt(n)), which narrows as the runs grow. With
// five runs or fewer that is half the range.
struct Ratio {
    double value = NAN;
    double spread = NAN;
};

Ratio ratioOf(std::vector<double> r)
{
    Ratio out;
    if (r.empty())
        return out;
    std::sort(r.begin(), r.end());
    const double n = static_cast<double>(r.size());
    const long last = static_cast<long>(r.size()) - 1;
    const long low = std::clamp(std::lround(std::floor(n / 2 - 0.98 * std::sqrt(n))) - 1, 0L, last);
    const long high = std::clamp(std::lround(std::ceil(n / 2 + 0.98 * std::sqrt(n))) - 1, 0L, last);
    out.value = median(r);
    out.spread = (r[static_cast<size_t>(high)] - r[static_cast<size_t>(low)]) / 2;
    return out;
}

// Which floor a row is compared with.
enum class Floor { Neither, Text, Clip };
// TimesFloor holds the ratio to the floor, its spread added, to a limit.
enum class Bar { Info, TimesFloor, Under };

struct Row {
    const char *key;
    const char *label;
    const char *unit;
    Bar bar;
    double limit;
    Floor floor;
    const char *floorKey = nullptr; // the floor's figure, when its key differs
    bool worst = false;             // the worst run counts, not the median
};

const Row kRows[] = {
    {"start_ms", "start-up to settings window mapped", "ms", Bar::TimesFloor, 2.0, Floor::Text},
    {"start_cpu", "CPU time until then", "ms", Bar::TimesFloor, 1.1, Floor::Text},
    {"rss_settings", "resident memory, settings window shown", "MiB", Bar::TimesFloor, 1.5, Floor::Text},
    {"anon_settings", "anonymous memory, settings window shown", "MiB", Bar::Info, 0, Floor::Text},
    {"shm_settings", "shared memory, settings window shown", "MiB", Bar::Info, 0, Floor::Text},
    {"anon_level1", "anonymous memory, level 1 shown", "MiB", Bar::Info, 0, Floor::Text, "anon_settings"},
    {"shm_level1", "shared memory, level 1 shown", "MiB", Bar::Info, 0, Floor::Text, "shm_settings"},
    {"anon_clip", "anonymous memory, 1.avi playing", "MiB", Bar::Info, 0, Floor::Clip},
    {"shm_clip", "shared memory, 1.avi playing", "MiB", Bar::Info, 0, Floor::Clip},
    {"gl_clip", "OpenGL/LLVM library mapped beyond the text floor's, 1.avi playing", "runs", Bar::Under, 0.5,
     Floor::Neither, nullptr, true},
    {"anon_won", "anonymous memory, won screen", "MiB", Bar::Info, 0, Floor::Clip, "anon_clip"},
    {"shm_won", "shared memory, won screen", "MiB", Bar::Info, 0, Floor::Clip, "shm_clip"},
    {"rss_peak", "peak resident memory (VmHWM), a whole game", "MiB", Bar::Info, 0, Floor::Clip},
    {"anon_peak", "peak anonymous memory, a whole game", "MiB", Bar::Info, 0, Floor::Clip},
    {"shm_peak", "peak shared memory, a whole game", "MiB", Bar::Info, 0, Floor::Clip},
    {"mem_peak", "peak anonymous + shared memory, a whole game", "MiB", Bar::TimesFloor, 1.7, Floor::Clip},
    {"idle_settings", "CPU idle 10 s, settings window", "%", Bar::Under, 0.5, Floor::Text},
    {"idle_level1", "CPU idle 10 s, level 1", "%", Bar::Under, 0.5, Floor::Text, "idle_settings"},
    {"cpu_clip", "CPU while 1.avi plays", "%", Bar::Under, 5.0, Floor::Neither},
    {"richtig_ms", "Enter released to \"Richtig\" box", "ms", Bar::Under, 50.0, Floor::Neither},
    {"fehler_ms", "Enter released to \"Fehler!\" box", "ms", Bar::Under, 50.0, Floor::Neither},
    {"level1_ms", "Enter on settings to level 1 mapped", "ms", Bar::Info, 0, Floor::Neither},
    {"clip1_first_ms", "password to 1.avi's first frame, less Go's 200 ms", "ms", Bar::Under, 50.0, Floor::Neither},
    {"close1_ms", "closing 1.avi while it plays to level 2 mapped", "ms", Bar::Under, 20.0, Floor::Neither},
    {"clip2_first_ms", "password to 3.avi's first frame, less Go's 100 ms", "ms", Bar::Info, 0, Floor::Neither},
    {"close2_ms", "closing 3.avi to level 3 mapped", "ms", Bar::Info, 0, Floor::Neither},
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
std::string ratioText(const Ratio &r)
{
    if (std::isnan(r.value))
        return "-";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.3f ± %.3f", r.value, r.spread);
    return buf;
}

// The runs of each program.
struct Runs {
    std::vector<Figures> game, textFloor, clipFloor;
    // Start-ups, the runs' and the start-up runs': game and text floor in
    // pairs that ran next to each other.
    std::vector<Figures> gameStart, floorStart;
};

bool report(const Runs &runs, int count)
{
    std::printf("\n| figure | game | floor | ratio ± spread | bar | ok |\n|---|---:|---:|---:|---|---|\n");
    bool all = true;
    for (const Row &r : kRows) {
        const bool startUp = std::string(r.key).rfind("start_", 0) == 0;
        const std::vector<Figures> &game = startUp ? runs.gameStart : runs.game;
        const std::vector<Figures> &floor = startUp ? runs.floorStart
            : r.floor == Floor::Clip                ? runs.clipFloor
                                                    : runs.textFloor;
        const std::string floorKey = r.floorKey ? r.floorKey : r.key;
        const auto g = column(game, r.key);
        const double gm = r.worst ? (g.empty() ? NAN : *std::max_element(g.begin(), g.end())) : median(g);
        const double fm = r.floor != Floor::Neither ? median(column(floor, floorKey)) : NAN;
        const Ratio ratio = r.floor != Floor::Neither ? ratioOf(pairedRatios(game, floor, r.key, floorKey)) : Ratio{};
        std::string bar = "-", ok = "-";
        bool pass = true;
        if (r.bar == Bar::TimesFloor) {
            bar = "<= " + number(r.limit) + " x " + (r.floor == Floor::Clip ? "clip floor" : "text floor");
            // The spread must stay within the margin: a ratio near its bar
            // whose runs scatter across it has not been shown to meet it.
            pass = !std::isnan(ratio.value) && ratio.value + ratio.spread <= r.limit;
        } else if (r.bar == Bar::Under) {
            bar = "< " + number(r.limit) + " " + r.unit;
            pass = !std::isnan(gm) && gm < r.limit;
        }
        const size_t expected
            = startUp ? std::max(runs.floorStart.size(), runs.gameStart.size()) : static_cast<size_t>(count);
        if (r.bar != Bar::Info) {
            // A figure needs every run: a run that did not reach the state counts as a miss.
            if (g.size() < expected)
                pass = false;
            ok = pass ? "yes" : "NO";
            all = all && pass;
        }
        std::string label = std::string(r.label) + " (" + r.unit + ")";
        if (g.size() < expected)
            label += " [" + std::to_string(g.size()) + "/" + std::to_string(expected) + " runs]";
        std::printf("| %s | %s | %s | %s | %s | %s |\n", label.c_str(), number(gm).c_str(),
                    r.floor != Floor::Neither ? number(fm).c_str() : "-", ratioText(ratio).c_str(), bar.c_str(),
                    ok.c_str());
    }
    std::printf("\nMedian of %d runs each, and of %zu start-ups each in the start-up rows. The\n"
                "text floor is a Qt Widgets window of the settings window's size with a label, a\n"
                "radio button and a push button; its one window stands in for the settings\n"
                "window and level 1. The clip floor is the same window in a program that also\n"
                "links the clip module's FFmpeg libraries and has opened 1.avi, decoded one\n"
                "picture, converted it and freed it. A ratio is the median of the game's figure\n"
                "over the floor's, run by run; its spread is half the width of that median's\n"
                "95 %% confidence interval (half the range for five runs or fewer), and a bar\n"
                "holds only when the ratio plus its spread is within it. Anonymous memory is\n"
                "the Anonymous line of /proc/PID/smaps_rollup (the process's own data), shared\n"
                "memory the RssShmem line of /proc/PID/status (the windows' X backing stores);\n"
                "peaks are the highest of readings every 50 ms from the start, to the won\n"
                "screen for the game (level 3 won on \"Leicht\"). Start-up runs from fork() to\n"
                "the MapNotify of the window; CPU is the kernel's run time of the process's\n"
                "threads (schedstat, ns). \"Richtig\" is the first right answer found by\n"
                "answering 0, 1, 2, ... (a wrong answer keeps the task); \"Fehler!\" is the\n"
                "median over the wrong answers of a run. Latencies run from the X test key\n"
                "release to the MapNotify of the box, both on one clock here; a first frame is\n"
                "the first pixel of the clip's picture read back from the X server. The\n"
                "programs take turns at going first.\n",
                count, std::max(runs.floorStart.size(), runs.gameStart.size()));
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
                 "usage: velkbench --game PATH --floor PATH --floor-clip PATH --media DIR [--runs N]\n"
                 "                 [--startups N] [--idle-ms MS] [--settle-ms MS] [--log FILE]\n");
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
        else if (a == "--floor-clip")
            o.floorClip = v;
        else if (a == "--media")
            o.media = v;
        else if (a == "--runs")
            o.runs = std::stoi(v);
        else if (a == "--startups")
            o.startups = std::stoi(v);
        else if (a == "--idle-ms")
            o.idleMs = std::stod(v);
        else if (a == "--settle-ms")
            o.settleMs = std::stod(v);
        else if (a == "--log")
            o.log = v;
        else
            return usage();
    }
    if (o.game.empty() || o.floor.empty() || o.floorClip.empty() || o.media.empty() || o.runs < 1 || o.startups < 0)
        return usage();
    signal(SIGPIPE, SIG_IGN);

    try {
        X x;
        Runs runs;
        // Side by side, taking turns at going first, so a slow stretch of
        // the machine falls on all alike. The text floor goes first in the
        // first run: the game's mapped libraries are set against its.
        for (int run = 1; run <= o.runs; ++run) {
            for (int turn = 0; turn < 3; ++turn) {
                switch ((run - 1 + turn) % 3) {
                case 0:
                    runs.textFloor.push_back(textFloorRun(x, o));
                    printRun("text floor", run, runs.textFloor.back());
                    break;
                case 1:
                    runs.clipFloor.push_back(clipFloorRun(x, o));
                    printRun("clip floor", run, runs.clipFloor.back());
                    break;
                default:
                    runs.game.push_back(gameRun(x, o));
                    printRun("game      ", run, runs.game.back());
                    break;
                }
            }
            runs.gameStart.push_back(runs.game.back());
            runs.floorStart.push_back(runs.textFloor.back());
        }
        for (int start = 1; start <= o.startups; ++start) {
            for (int turn = 0; turn < 2; ++turn) {
                if ((start + turn) % 2)
                    runs.floorStart.push_back(startupRun(x, o, o.floor, "Boden"));
                else
                    runs.gameStart.push_back(startupRun(x, o, o.game, "Einstellungen"));
            }
        }
        std::printf("  %zu start-ups each: CPU game %s ms, text floor %s ms (medians)\n", runs.gameStart.size(),
                    number(median(column(runs.gameStart, "start_cpu"))).c_str(),
                    number(median(column(runs.floorStart, "start_cpu"))).c_str());
        return report(runs, o.runs) ? 0 : 1;
    } catch (const Failed &e) {
        std::fprintf(stderr, "velkbench: %s\n", e.what());
        return 2;
    }
}
