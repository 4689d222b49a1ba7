// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fakes.h"
#include "toolkit/form.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <stdexcept>

namespace fake {

namespace {
// Null until quietRaiseWarnings() has run, so it also tells whether the filter is installed.
QtMessageHandler previousHandler = nullptr;

void dropRaiseWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Every other message goes on to the handler that was there before, so real warnings still
    // show up.
    if (!message.contains(QLatin1String("does not support raise()")))
        previousHandler(type, context, message);
}
} // namespace

void quietRaiseWarnings()
{
    // Installing twice would make dropRaiseWarning its own predecessor, and the next message
    // passed on would recurse without end.
    if (!previousHandler)
        previousHandler = qInstallMessageHandler(dropRaiseWarning);
}

// Adds itself to the engine's list when built and leaves it when destroyed. It holds a plain
// reference, so the engine must outlive its slots.
struct Timers::Slot : tk::TimerSlot {
    Slot(Timers &engine, std::function<void()> tick) : engine(engine), tick(std::move(tick))
    {
        engine.slots_.push_back(this);
    }
    ~Slot() override { std::erase(engine.slots_, this); }
    void start(int ms) override
    {
        interval = ms;
        due = engine.now_ + ms;
        // A restart takes a new number, so this timer ticks after those already waiting for the
        // same moment.
        order = ++engine.order_;
        running = true;
    }
    void stop() override { running = false; }

    Timers &engine;
    std::function<void()> tick;
    int interval = 0;
    qint64 due = 0;
    qint64 order = 0;
    bool running = false;
};

std::unique_ptr<tk::TimerSlot> Timers::create(std::function<void()> onTick)
{
    return std::make_unique<Slot>(*this, std::move(onTick));
}

int Timers::running() const
{
    return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](Slot *s) { return s->running; }));
}

// Two timers of 100 and 250 ms started at 0 tick at 100, 200, 250 and 300 in advance(300).
void Timers::advance(qint64 ms)
{
    const qint64 target = now_ + ms;
    // The list is searched afresh each round, because a tick may start, stop, create or destroy
    // timers.
    for (;;) {
        Slot *next = nullptr;
        for (Slot *s : slots_)
            if (s->running && s->due <= target
                && (!next || s->due < next->due || (s->due == next->due && s->order < next->order)))
                next = s;
        if (!next)
            break;
        now_ = next->due;
        // Rearmed before the tick, so that a stop() or start() made by the handler has the last
        // word. Counting from the due time keeps the rhythm even if the handler advances the clock
        // itself.
        next->due += next->interval;
        next->order = ++order_;
        next->tick();
    }
    // A handler may have called advance() too: if the tick at 50 of an advance(100) moves the
    // clock on by 200, it stays at 250 and does not fall back to 100.
    now_ = std::max(now_, target);
}

QString Dialogs::run(const Box &box)
{
    // Boxes give the keyboard back as the real ones do.
    const tk::BoxScope scope;
    // Recorded before the handler runs, so the handler already finds its own box last in the list.
    shown.push_back(box);
    QString result = box.defaultText;
    if (!script_.empty()) {
        // Taken off the queue first, so a box opened inside this handler gets the next one.
        Handler handler = std::move(script_.front());
        script_.pop_front();
        ++open;
        try {
            result = handler(box);
        } catch (...) {
            // A handler may leave by an exception, such as the tk::Halt of Process::endNow(); the
            // count of open boxes must drop then as well.
            --open;
            throw;
        }
        --open;
    }
    return result;
}

void Dialogs::message(const QString &text)
{
    run({Box::Message, QStringLiteral("Die Velk!"), text, {}});
}

QString Dialogs::input(const QString &caption, const QString &prompt, const QString &defaultText)
{
    return run({Box::Input, caption, prompt, defaultText});
}

void Dialogs::error(const QString &text)
{
    run({Box::Error, QStringLiteral("Die Velk!"), text, {}});
}

void Dialogs::answerInput(const QString &text)
{
    // The queue serves all kinds of box in order, so a message or error box that opens first uses
    // this answer up.
    whenBox([text](const Box &) { return text; });
}

QStringList Dialogs::texts() const
{
    QStringList list;
    for (const Box &box : shown)
        list << box.text;
    return list;
}

QString Dialogs::newErrors()
{
    QStringList texts;
    // The index runs over boxes of every kind and stays past the last one, so each error is
    // reported once.
    for (; errorsSeen_ < shown.size(); ++errorsSeen_)
        if (shown[errorsSeen_].kind == Box::Error)
            texts << shown[errorsSeen_].caption + QStringLiteral(": ") + shown[errorsSeen_].text;
    return texts.join(QStringLiteral(" | "));
}

class Player : public tk::MediaPlayer {
public:
    explicit Player(Media &media) : media_(media) { media_.players_.push_back(this); }
    ~Player() override { std::erase(media_.players_, this); }
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;

    void setFileName(const QString &name) override { name_ = name; }
    void open() override
    {
        media_.log << QStringLiteral("open ") + name_;
        if (media_.onOpen)
            media_.onOpen(name_);
        // A failed open leaves the player closed, even if another clip was open before.
        open_ = playing_ = false;
        if (auto it = media_.failing.find(name_); it != media_.failing.end())
            throw tk::Failure(it->second);
        open_ = true;
    }
    bool isOpen() const override { return open_; }
    void setDisplay(QWidget *window) override
    {
        media_.log << QStringLiteral("display %1").arg(window ? window->objectName() : QStringLiteral("-"));
    }
    void setDisplayRect(const QRect &r) override
    {
        media_.log << QStringLiteral("rect %1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    // This player shows no picture to name.
    void setDisplayName(const QString &) override {}
    void play() override
    {
        media_.log << QStringLiteral("play ") + name_;
        // Without a successful open the call is logged but nothing plays, so end() will return
        // false.
        playing_ = open_;
    }
    void stop() override
    {
        media_.log << (open_ ? QStringLiteral("stop ") : QStringLiteral("stop (not open) ")) + name_;
        playing_ = false;
    }
    void setOnEnd(std::function<void()> onEnd) override { onEnd_ = std::move(onEnd); }

    // Plays the clip to its end, if it plays that clip.
    bool end(const QString &name)
    {
        if (!playing_ || name != name_)
            return false;
        // Cleared before the handler runs, so that a play() from inside it lasts.
        playing_ = false;
        media_.log << QStringLiteral("end ") + name_;
        if (onEnd_)
            onEnd_();
        return true;
    }

private:
    Media &media_;
    QString name_;
    bool open_ = false;
    bool playing_ = false;
    std::function<void()> onEnd_;
};

bool Media::end(const QString &name)
{
    bool ended = false;
    // A copy: an end handler may make or drop players.
    const std::vector<Player *> players = players_;
    // A player dropped by an earlier handler is no longer in players_, and its pointer in the copy
    // must not be used. end() stands before the "or", so one success does not skip the remaining
    // players.
    for (Player *player : players)
        if (std::find(players_.begin(), players_.end(), player) != players_.end())
            ended = player->end(name) || ended;
    return ended;
}

std::unique_ptr<tk::MediaPlayer> Media::create()
{
    return std::make_unique<Player>(*this);
}

int Random::draw(int n)
{
    asked.push_back(n);
    if (queued.empty())
        return lcg_.draw(n);
    const int value = queued.front();
    queued.pop_front();
    // For n = 6 the values 0 to 5 pass; with n of 0 or less the queued value is returned
    // unchecked.
    if (n > 0 && (value < 0 || value >= n))
        throw std::logic_error("queued draw out of range");
    return value;
}

tk::PaperResult Paper::draw(const QString &what, const tk::PageDrawing &drawing, const tk::PaperResult &result)
{
    log << what;
    page = QPicture();
    QPainter painter(&page);
    drawing(painter, QRectF(0, 0, 1188, 840));
    // Finished before onPaper runs, so the handler finds the complete picture in page.
    painter.end();
    if (onPaper)
        onPaper();
    // The result is copied only here, so onPaper can still change printed or saved for the call in
    // progress.
    return result;
}

tk::PaperResult Paper::print(const QString &title, const tk::PageDrawing &drawing, QWidget *over)
{
    const tk::PaperResult result = draw(QStringLiteral("print ") + title, drawing, printed);
    // With real set, its result replaces the scripted one, but the log, the picture and onPaper
    // have come first.
    return real ? real->print(title, drawing, over) : result;
}

tk::PaperResult Paper::savePdf(const QString &name, const tk::PageDrawing &drawing)
{
    const tk::PaperResult result = draw(QStringLiteral("save ") + name, drawing, saved);
    return real ? real->savePdf(name, drawing) : result;
}

} // namespace fake
