// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The seams between the game and the desktop. The program wires the Qt-backed
// implementations (toolkit/qt_*.cpp); tests wire doubles from tests/support.

#include <QByteArray>
#include <QDate>
#include <QRect>
#include <QRectF>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QPainter;
class QWidget;

namespace tk {

// A failure inside an event handler. It ends the handler at the failing step;
// the dispatcher reports its message in the error box.
class Failure : public std::exception {
public:
    explicit Failure(QString message);
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// Thrown by a process end that cannot leave the process (a test double). It
// unwinds every handler up to the outermost one, where the dispatcher stops.
struct Halt {};

// One timer's clock. start() while started restarts the period.
class TimerSlot {
public:
    virtual ~TimerSlot() = default;
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
};

class TimerEngine {
public:
    virtual ~TimerEngine() = default;
    virtual std::unique_ptr<TimerSlot> create(std::function<void()> onTick) = 0;
};

// Modal boxes. Each returns when the box is closed; game timers keep ticking
// while a box is open.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Title "Die Velk!", the text, one "OK", no icon, centred over the game's
    // window it belongs to.
    virtual void message(const QString &text) = 0;
    // Caption, prompt, a one-line field holding defaultText, "OK" and "Abbrechen".
    // Returns the edited text on "OK", defaultText on "Abbrechen" or when closed.
    virtual QString input(const QString &caption, const QString &prompt, const QString &defaultText) = 0;
    // Title "Die Velk!", error icon, one OK button; text is shown as given.
    virtual void error(const QString &text) = 0;
};

// A video clip player for one window.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;
    virtual void setFileName(const QString &name) = 0;
    // Opens the file last named, relative to the current directory, closing
    // any open clip first. Returns once the clip is open; throws Failure with
    // a message when it is missing, unreadable or cannot be decoded.
    virtual void open() = 0;
    virtual bool isOpen() const = 0;
    // Where the frames go: a rectangle of a window, scaled. No effect while no
    // clip with a picture is open.
    virtual void setDisplay(QWidget *window) = 0;
    virtual void setDisplayRect(const QRect &rect) = 0;
    // What screen readers call the picture's area in the window.
    virtual void setDisplayName(const QString &name) = 0;
    // Starts from the current position (rewinding a clip at its end) and
    // returns at once.
    virtual void play() = 0;
    // Stops playback; the clip stays open. Does nothing when no clip is open.
    virtual void stop() = 0;
    // Runs each time the clip has played to its end, from the event loop,
    // never from within a call of this player.
    virtual void setOnEnd(std::function<void()> onEnd) = 0;
};

class MediaFactory {
public:
    virtual ~MediaFactory() = default;
    virtual std::unique_ptr<MediaPlayer> create() = 0;
    // A clip will be opened soon: get ready for it without blocking.
    virtual void prepare() {}
};

// WAV playback by relative file name. A missing or unplayable file, or no
// sound device, is silence: never an error.
class Sound {
public:
    virtual ~Sound() = default;
    // Plays to the end; the windows take no input meanwhile.
    virtual void playSync(const QString &name) = 0;
    // Returns at once; repeats until stop() or the next sound.
    virtual void playLoop(const QString &name) = 0;
    virtual void stop() = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since local midnight.
    virtual int msecsOfDay() const = 0;
};

// The random draw of the game: reseeded from the time of day before every task
// and every ghost roll.
class Random {
public:
    virtual ~Random() = default;
    virtual void randomize() = 0;
    // A uniform whole number 0 .. n-1; 0 for n <= 0.
    virtual int draw(int n) = 0;
};

class Process {
public:
    virtual ~Process() = default;
    // The main window closed: the loop ends after the current handler.
    virtual void terminate() = 0;
    // Shutdown now, exit code 0. Does not return.
    [[noreturn]] virtual void endNow() = 0;
};

// The window system, as far as bringing a window to the front and sizing by
// its frame need it.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Whether one of this program's windows has the keyboard focus.
    virtual bool programActive() const = 0;
    // Brings a minimised window back from the task bar; the window manager
    // then gives it the focus.
    virtual void restore(QWidget *window) = 0;
    // Puts a shown window above this program's other windows. The window
    // system may lift it above other programs' windows as well, so the game
    // asks only while it is the active program.
    virtual void raise(QWidget *window) = 0;
    // Gives the window the keyboard focus.
    virtual void activate(QWidget *window) = 0;
    // Asks the user to look at a shown window (its task bar entry is marked)
    // without moving it or taking the focus.
    virtual void alert(QWidget *window) = 0;
    // The game's first window is on the screen. Where nobody gives a newly
    // shown window the keyboard (X without a window manager), it takes it.
    virtual void firstWindowShown(QWidget *window) = 0;
    // Whether something around the game closes a window on Alt+F4, as
    // window managers and other desktops do; where nothing does, the game's
    // windows close themselves on that key.
    virtual bool closesWindowsOnAltF4() const = 0;
    // The window's outer height: its client area with the title bar and the
    // frame the window system has put around it. Before the window is first
    // framed, and on platforms that report no frame, the standard caption and
    // frame stand in.
    virtual int outerHeight(const QWidget *window) const = 0;
};

// A page the game draws: into the rectangle given, in the painter's units, on
// whatever the painter paints (a window, a printer's page, a PDF file).
using PageDrawing = std::function<void(QPainter &painter, const QRectF &page)>;

// How printing or keeping a page ended: done (place is where it went: the
// file's path, or the printer's name), given up in the print dialog, or
// failed (why says why, in German, for the player).
struct PaperResult {
    enum Outcome { Done, Cancelled, Failed };
    Outcome outcome = Failed;
    QString place;
    bool file = false; // place is a file's path
    QString why;
};

// What outlasts the game: a page printed through the platform's print dialog
// or kept as a PDF file in the player's documents folder, the day's date, and
// small texts kept from one game to the next in the platform's settings
// folder.
class Paper {
public:
    virtual ~Paper() = default;
    virtual QDate today() const = 0;
    // The text kept under key; empty when there is none.
    virtual QString kept(const QString &key) const = 0;
    // Keeps text under key for the next game. A text that cannot be kept is
    // lost without a word: nothing else depends on it.
    virtual void keep(const QString &key, const QString &text) = 0;
    // Asks for a printer in the platform's print dialog, over the window
    // `over`, and prints the page there, landscape, under the document name
    // title. Returns when it is printed, given up or failed.
    virtual PaperResult print(const QString &title, const PageDrawing &draw, QWidget *over) = 0;
    // Writes the page as a landscape A4 PDF into the documents folder as
    // "<name>.pdf", or "<name> (2).pdf" and so on: never over a file that is
    // there. A file that fails is not left behind half written.
    virtual PaperResult savePdf(const QString &name, const PageDrawing &draw) = 0;
};

class Dispatcher;

// Everything a window needs from outside, chosen in one wiring place.
struct Services {
    TimerEngine &timers;
    Dialogs &dialogs;
    MediaFactory &media;
    Sound &sound;
    Random &random;
    Process &process;
    Dispatcher &dispatcher;
    Desktop &desktop;
    Paper &paper;
};

} // namespace tk
