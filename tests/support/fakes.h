// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test doubles for the desktop services: virtual time, scripted boxes,
// recorded media and sound, a controlled random draw and an observable end.

#include "toolkit/dispatcher.h"
#include "toolkit/qt_platform.h"
#include "toolkit/random.h"
#include "toolkit/services.h"
#include "toolkit/window_frame.h"

#include <QDate>
#include <QMap>
#include <QPicture>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace fake {

// Timers on a virtual clock: advance() fires every due tick in time order,
// each handler running to its end before the next tick.
class Timers : public tk::TimerEngine {
public:
    std::unique_ptr<tk::TimerSlot> create(std::function<void()> onTick) override;
    void advance(qint64 ms);
    qint64 now() const { return now_; }
    int running() const;

    struct Slot;

private:
    friend struct Slot;
    std::vector<Slot *> slots_;
    qint64 now_ = 0;
    qint64 order_ = 0;
};

struct Box {
    enum Kind { Message, Input, Error } kind;
    QString caption;
    QString text;
    QString defaultText;
};

// Modal boxes that a test answers. Every box is recorded; a handler queued
// with whenBox runs while the next box is open (timers may tick inside it)
// and returns the text an input box gives back.
class Dialogs : public tk::Dialogs {
public:
    using Handler = std::function<QString(const Box &)>;
    void message(const QString &text) override;
    QString input(const QString &caption, const QString &prompt, const QString &defaultText) override;
    void error(const QString &text) override;

    void whenBox(Handler handler) { script_.push_back(std::move(handler)); }
    // Answers the next input box with text.
    void answerInput(const QString &text);

    std::vector<Box> shown;
    QStringList texts() const;
    // The error boxes shown since the last call, each as "caption: text",
    // joined by " | "; empty when there were none.
    QString newErrors();
    int open = 0; // boxes open right now

private:
    QString run(const Box &box);
    std::deque<Handler> script_;
    size_t errorsSeen_ = 0;
};

class Player;

// Records what the windows ask of their players, in one shared log.
class Media : public tk::MediaFactory {
public:
    std::unique_ptr<tk::MediaPlayer> create() override;
    QStringList log;
    // Clips whose open fails, with the message.
    std::map<QString, QString> failing;
    // Runs at each open, before it succeeds or fails, with the clip's name.
    std::function<void(const QString &)> onOpen;
    // The named clip plays to its end, as the event loop tells it: every
    // player that plays it stops there and tells its window. False when no
    // player plays it.
    bool end(const QString &name);

private:
    friend class Player;
    std::vector<Player *> players_;
};

class Sound : public tk::Sound {
public:
    void playSync(const QString &name) override { log << QStringLiteral("sync ") + name; }
    void playLoop(const QString &name) override { log << QStringLiteral("loop ") + name; }
    void stop() override { log << QStringLiteral("stop"); }
    QStringList log;
};

// A fixed time of day, or, with follow set, one that moves on with those
// timers' virtual time from ms.
class Clock : public tk::Clock {
public:
    int msecsOfDay() const override { return follow ? static_cast<int>((ms + follow->now()) % 86'400'000) : ms; }
    int ms = 12345;
    const Timers *follow = nullptr;
};

// The game's own generator on a fake clock, unless draws are queued: then
// each draw takes the next queued value. Every n asked for is recorded.
class Random : public tk::Random {
public:
    explicit Random(const tk::Clock &clock) : lcg_(clock) {}
    void randomize() override
    {
        ++reseeds;
        lcg_.randomize();
    }
    int draw(int n) override;
    std::deque<int> queued;
    std::vector<int> asked;
    int reseeds = 0;

private:
    tk::LcgRandom lcg_;
};

class Process : public tk::Process {
public:
    void terminate() override
    {
        terminated = true;
        if (onEnd)
            onEnd();
    }
    [[noreturn]] void endNow() override
    {
        if (onEnd && !ended)
            onEnd();
        ended = true;
        throw tk::Halt{};
    }
    bool terminated = false;
    bool ended = false;
    // Told at the moment of each end.
    std::function<void()> onEnd;
};

// The window system: whether the game holds the keyboard focus and the outer
// height of the windows are set by the test; what the windows ask of it to
// come to the front is counted.
class Desktop : public tk::Desktop {
public:
    bool programActive() const override { return active; }
    void restore(QWidget *window) override { log << QStringLiteral("restore ") + window->objectName(); }
    void raise(QWidget *window) override { log << QStringLiteral("raise ") + window->objectName(); }
    void activate(QWidget *window) override { log << QStringLiteral("activate ") + window->objectName(); }
    void alert(QWidget *window) override { log << QStringLiteral("alert ") + window->objectName(); }
    void firstWindowShown(QWidget *window) override { log << QStringLiteral("first ") + window->objectName(); }
    bool closesWindowsOnAltF4() const override { return windowManager; }
    int outerHeight(const QWidget *window) const override
    {
        return outer ? *outer : tk::standardOuterHeight(window->height());
    }
    bool active = true;        // false: another program has the focus
    bool windowManager = true; // false: nothing closes windows on Alt+F4
    // Every window's outer height; unset, that of a window not yet framed.
    std::optional<int> outer;
    QStringList log;
};

// Paper on a fixed day, with its kept texts in memory. A print or a save is
// recorded, draws the page into a picture as the real one draws it into a
// printer or a file, and ends as the test says (done, by default). With real
// set, every call goes on to that paper instead (prints and saves are still
// recorded).
class Paper : public tk::Paper {
public:
    QDate today() const override { return real ? real->today() : date; }
    QString kept(const QString &key) const override { return real ? real->kept(key) : keptTexts.value(key); }
    void keep(const QString &key, const QString &text) override
    {
        if (real)
            real->keep(key, text);
        else
            keptTexts[key] = text;
    }
    tk::PaperResult print(const QString &title, const tk::PageDrawing &draw, QWidget *over) override;
    tk::PaperResult savePdf(const QString &name, const tk::PageDrawing &draw) override;

    QDate date{2025, 3, 12};
    QMap<QString, QString> keptTexts;
    QStringList log; // "print <title>", "save <name>"
    tk::PaperResult printed{tk::PaperResult::Done, QStringLiteral("Drucker im Flur"), false, QString()};
    tk::PaperResult saved{tk::PaperResult::Done, QStringLiteral("/home/kind/Dokumente/Urkunde.pdf"), true, QString()};
    QPicture page; // the page last printed or saved
    // Runs at each print or save, while the certificate waits for it.
    std::function<void()> onPaper;
    tk::Paper *real = nullptr;

private:
    tk::PaperResult draw(const QString &what, const tk::PageDrawing &drawing, const tk::PaperResult &result);
};

// The offscreen platform warns at every raise of a window; tests that raise
// windows thousands of times drop that warning from here on.
void quietRaiseWarnings();

// Every double, with the real dispatcher, bundled as the services a window
// or the whole game is built with. The clip player and the sound are
// parameters, so that a test can put the real ones (or recorders around
// them) in their place; the kit's constructor arguments go to the clip
// player.
template <class MediaT, class SoundT>
struct KitOf {
    template <class... MediaArgs>
    explicit KitOf(MediaArgs &&...mediaArgs) : media(std::forward<MediaArgs>(mediaArgs)...)
    {}
    KitOf(const KitOf &) = delete;
    KitOf &operator=(const KitOf &) = delete;

    Timers timers;
    Dialogs dialogs;
    MediaT media;
    SoundT sound;
    Clock clock;
    Random random{clock};
    Process process;
    tk::Dispatcher dispatcher{dialogs};
    Desktop desktop;
    Paper paper;
    tk::Services services{timers, dialogs, media, sound, random, process, dispatcher, desktop, paper};

    // The process has ended: at once, or by the main window's termination.
    bool ended() const { return process.ended || process.terminated || dispatcher.halted(); }
};

// The kit of doubles only.
using Kit = KitOf<Media, Sound>;

// The kit's doubles with the real boxes, which a test on a window system
// answers as a player would.
struct KitWithRealBoxes {
    Kit kit;
    tk::QtDialogs dialogs;
    tk::Dispatcher dispatcher{dialogs};
    tk::Services services{kit.timers,  dialogs,    kit.media,   kit.sound, kit.random,
                          kit.process, dispatcher, kit.desktop, kit.paper};
};

} // namespace fake
