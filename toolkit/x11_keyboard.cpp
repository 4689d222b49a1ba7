// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/x11_keyboard.h"

#if defined(VELK_X11)

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace tk {

namespace {

// What xcb hands out is freed with free().
struct FreeWithFree {
    void operator()(void *block) const { std::free(block); }
};

constexpr char kCheckName[] = "_NET_SUPPORTING_WM_CHECK";
// The crossing's bit that says the keys reach the window crossed: it is the
// focus window or lies inside it, the root window (where the keys follow the
// pointer) included.
constexpr uint8_t kCrossingHasFocus = 0x01;

// The game's windows the keyboard is looked after for: not menus, tooltips
// and the like, which Qt looks after itself.
bool lookedAfter(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    return window->isWindow() && (type == Qt::Window || type == Qt::Dialog);
}

// A focus event about the keyboard itself, not one X sends only because the
// pointer is over the window, nor one of a grab's start or end.
bool aboutTheKeyboard(uint8_t mode, uint8_t detail)
{
    return (mode == XCB_NOTIFY_MODE_NORMAL || mode == XCB_NOTIFY_MODE_WHILE_GRABBED)
        && detail != XCB_NOTIFY_DETAIL_POINTER && detail != XCB_NOTIFY_DETAIL_POINTER_ROOT
        && detail != XCB_NOTIFY_DETAIL_NONE;
}

// The pointer crossing a window's edge, not a grab's start or end nor a
// move between the window and one inside it.
bool crossing(uint8_t mode, uint8_t detail)
{
    return mode == XCB_NOTIFY_MODE_NORMAL && detail != XCB_NOTIFY_DETAIL_INFERIOR;
}

class XcbKeyboard final : public QObject, public X11Keyboard {
public:
    XcbKeyboard(xcb_connection_t *connection, int screen);
    ~XcbKeyboard() override;
    XcbKeyboard(const XcbKeyboard &) = delete;
    XcbKeyboard &operator=(const XcbKeyboard &) = delete;

    bool withoutWindowManager() const override { return manager_ == Manager::None; }
    void firstWindowShown(QWidget *window) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Manager { Unknown, None, Running };
    // A question to the X server whose answer is awaited.
    struct Question {
        unsigned int sequence;
        enum Kind { Atom, Root, Check } kind;
        xcb_window_t window; // for Check: the window the root names
    };

    void read();
    void send();
    void handle(const xcb_generic_event_t *event);
    bool answers(uint32_t upTo);
    void answered(const Question &question, void *reply);
    void askForTheWindowManager();
    void askProperty(xcb_window_t window, Question::Kind kind);
    void decided();
    void act();
    QWidget *gameWindow(xcb_window_t id) const;
    bool isRoot(xcb_window_t id) const;
    QWidget *front() const;
    void toFront(QWidget *window);
    void watch(QWidget *window);

    xcb_connection_t *connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE; // the screen the game is on
    std::unique_ptr<QSocketNotifier> notifier_;
    xcb_atom_t check_ = XCB_ATOM_NONE;
    Manager manager_ = Manager::Unknown;
    std::vector<Question> asked_;
    // Where the keyboard and the pointer are, asked as a window is first
    // watched: X may have given it the keyboard or the pointer before it
    // took the watch (requests of two connections are served in no set
    // order). An answer counts unless an event read already is newer: made
    // after the request, it carries the request's number or a later one.
    std::vector<unsigned int> focusAsked_;
    std::vector<unsigned int> pointerAsked_;
    uint32_t focusSeen_ = 0;   // the number on the last focus event read
    uint32_t pointerSeen_ = 0; // the number on the last crossing or motion
    // The game's windows watched on this connection, until they are gone.
    QSet<xcb_window_t> watched_;
    bool managerSeen_ = false; // by the questions under way
    xcb_window_t managerWindow_ = XCB_WINDOW_NONE;
    bool askAgain_ = false; // the root changed while they were under way
    // The game's window that has the keyboard, as X last told: events on this
    // connection come in the order the server made them, so this is the
    // server's own view at each event read.
    xcb_window_t holding_ = XCB_WINDOW_NONE;
    bool everHeld_ = false;
    bool firstDone_ = false;
    QPointer<QWidget> first_; // waits for the answer about the window manager
    // The game's windows, the one last shown or given the keyboard first.
    QList<QPointer<QWidget>> recent_;
    bool pointerInGame_ = false;
    // Where the pointer was last seen, in a game window or on the bare
    // screen; nothing before it was first seen there.
    std::optional<QPoint> pointer_;
    // What the events read in one go leave to do, once all are read.
    QPointer<QWidget> take_;
    // The pointer went out of the game's windows, by this request the
    // keyboard is given back (once its answer says the pointer is in none of
    // them), with the time of the leaving.
    std::vector<unsigned int> leftAsked_;
    xcb_timestamp_t leftTime_ = XCB_CURRENT_TIME;
    bool handOn_ = false;
    bool readPosted_ = false;
};

XcbKeyboard::XcbKeyboard(xcb_connection_t *connection, int screen)
    : connection_(connection)
    , notifier_(std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read))
{
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { read(); });
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (screens.rem)
        root_ = screens.data->root;
    // A window manager announces itself on the root window, and leaves by
    // taking the announcement away or by its window's end. The pointer on
    // the bare screen, and going from there into a window, is the root's.
    const uint32_t rootEvents
        = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_POINTER_MOTION;
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem;
         xcb_screen_next(&screen))
        xcb_change_window_attributes(connection, screen.data->root, XCB_CW_EVENT_MASK, &rootEvents);
    askForTheWindowManager();
    qApp->installEventFilter(this);
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            watch(window);
}

XcbKeyboard::~XcbKeyboard()
{
    qApp->removeEventFilter(this);
    notifier_.reset();
    xcb_disconnect(connection_);
}

void XcbKeyboard::firstWindowShown(QWidget *window)
{
    if (firstDone_)
        return;
    firstDone_ = true;
    if (manager_ == Manager::Unknown)
        first_ = window;
    else if (manager_ == Manager::None && !everHeld_)
        window->activateWindow();
}

bool XcbKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *window = static_cast<QWidget *>(watched);
        if (lookedAfter(window)) {
            watch(window);
            toFront(window);
        }
    }
    return false;
}

void XcbKeyboard::watch(QWidget *window)
{
    const WId id = window->internalWinId();
    if (!id)
        return;
    // This connection's own choice of events, beside Qt's: the crossings
    // tell whether the keys reach the window, which Qt's do not.
    const uint32_t events = XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_POINTER_MOTION
        | XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, xcb_window_t(id), XCB_CW_EVENT_MASK, &events);
    watched_.insert(xcb_window_t(id));
    focusAsked_.push_back(xcb_get_input_focus(connection_).sequence);
    if (root_ != XCB_WINDOW_NONE)
        pointerAsked_.push_back(xcb_query_pointer(connection_, root_).sequence);
    send();
}

void XcbKeyboard::toFront(QWidget *window)
{
    recent_.removeAll(window);
    recent_.removeAll(nullptr);
    recent_.prepend(window);
}

QWidget *XcbKeyboard::gameWindow(xcb_window_t id) const
{
    if (id == XCB_WINDOW_NONE)
        return nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->internalWinId() == WId(id))
            return window;
    return nullptr;
}

bool XcbKeyboard::isRoot(xcb_window_t id) const
{
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)); screen.rem;
         xcb_screen_next(&screen))
        if (screen.data->root == id)
            return true;
    return false;
}

QWidget *XcbKeyboard::front() const
{
    if (QWidget *box = QApplication::activeModalWidget(); box && box->isVisible())
        return box;
    for (const QPointer<QWidget> &window : recent_)
        if (window && window->isVisible())
            return window;
    return nullptr;
}

void XcbKeyboard::send()
{
    xcb_flush(connection_);
    // While it writes, xcb reads what has come meanwhile, and the socket
    // then has nothing to tell: what was read is taken on the next round.
    if (!readPosted_) {
        readPosted_ = true;
        QMetaObject::invokeMethod(this, &XcbKeyboard::read, Qt::QueuedConnection);
    }
}

void XcbKeyboard::read()
{
    readPosted_ = false;
    // Answers come on the same socket as events, each in its place: an
    // event carries the number of the last request served before it was
    // made, and the answers to that request and those before it are taken
    // first, so that everything is seen in the order the server made it.
    for (;;) {
        xcb_generic_event_t *event = xcb_poll_for_event(connection_);
        if (!event) {
            // Taking answers may have read events meanwhile.
            if (answers(UINT32_MAX))
                continue;
            event = xcb_poll_for_queued_event(connection_);
            if (!event)
                break;
        }
        const std::unique_ptr<xcb_generic_event_t, FreeWithFree> owned(event);
        answers(event->full_sequence);
        handle(event);
    }
    if (xcb_connection_has_error(connection_))
        notifier_->setEnabled(false);
    act();
}

void XcbKeyboard::handle(const xcb_generic_event_t *event)
{
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (check_ != XCB_ATOM_NONE && property->atom == check_)
            askForTheWindowManager();
        break;
    }
    case XCB_FOCUS_IN: {
        const auto *focus = reinterpret_cast<const xcb_focus_in_event_t *>(event);
        if (!aboutTheKeyboard(focus->mode, focus->detail) || !watched_.contains(focus->event))
            break;
        focusSeen_ = event->full_sequence;
        holding_ = focus->event;
        everHeld_ = true;
        if (QWidget *window = gameWindow(focus->event))
            toFront(window);
        break;
    }
    case XCB_FOCUS_OUT: {
        const auto *focus = reinterpret_cast<const xcb_focus_out_event_t *>(event);
        if (!aboutTheKeyboard(focus->mode, focus->detail) || !watched_.contains(focus->event))
            break;
        focusSeen_ = event->full_sequence;
        holding_ = XCB_WINDOW_NONE;
        // The window went from the screen while it had the keyboard, and X
        // gave the keyboard to the root window.
        if (focus->detail == XCB_NOTIFY_DETAIL_ANCESTOR) {
            const QWidget *window = gameWindow(focus->event);
            handOn_ = !window || !window->isVisible();
        }
        break;
    }
    case XCB_ENTER_NOTIFY: {
        const auto *enter = reinterpret_cast<const xcb_enter_notify_event_t *>(event);
        QWidget *window = gameWindow(enter->event);
        if (!window || !crossing(enter->mode, enter->detail))
            break;
        pointerSeen_ = event->full_sequence;
        pointerInGame_ = true;
        pointer_ = QPoint(enter->root_x, enter->root_y);
        // The keys reach the window by the pointer, and no other program
        // has set the keyboard to a window of its own.
        if (holding_ == XCB_WINDOW_NONE && (enter->same_screen_focus & kCrossingHasFocus))
            take_ = window;
        break;
    }
    case XCB_LEAVE_NOTIFY: {
        const auto *leave = reinterpret_cast<const xcb_leave_notify_event_t *>(event);
        if (leave->mode != XCB_NOTIFY_MODE_NORMAL)
            break;
        const QPoint at(leave->root_x, leave->root_y);
        // Left where the pointer stood: a window came over it, and its
        // program takes the keyboard if it wants it. Given back now, with
        // this moment's time, the keyboard would be taken from that program
        // should it set it with an older time, as programs do.
        const bool moved = pointer_ && *pointer_ != at;
        pointer_ = at;
        pointerSeen_ = event->full_sequence;
        bool intoAnotherProgram = false;
        if (gameWindow(leave->event)) {
            pointerInGame_ = false;
            take_ = nullptr;
            // Onto the bare screen nobody wants the keys: the game keeps
            // them. Into a window beside it: another program's, or one of
            // the game's, which then says so at once.
            intoAnotherProgram = leave->detail == XCB_NOTIFY_DETAIL_NONLINEAR;
        } else if (isRoot(leave->event) && leave->detail == XCB_NOTIFY_DETAIL_INFERIOR) {
            // From the bare screen into a window on it: another program's,
            // or one of the game's, which then says so at once.
            intoAnotherProgram = true;
        }
        // The window entered says so with its own event, read maybe only
        // after this round: the server's answer about the pointer comes
        // after it.
        if (intoAnotherProgram && moved && holding_ != XCB_WINDOW_NONE && root_ != XCB_WINDOW_NONE) {
            leftAsked_.push_back(xcb_query_pointer(connection_, root_).sequence);
            leftTime_ = leave->time;
            send();
        }
        break;
    }
    case XCB_MOTION_NOTIFY: {
        const auto *motion = reinterpret_cast<const xcb_motion_notify_event_t *>(event);
        pointer_ = QPoint(motion->root_x, motion->root_y);
        pointerSeen_ = event->full_sequence;
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto *destroyed = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
        watched_.remove(destroyed->window);
        if (destroyed->window == managerWindow_) {
            managerWindow_ = XCB_WINDOW_NONE;
            askForTheWindowManager();
        }
        break;
    }
    default:
        // Errors among them: a window gone before its events were chosen.
        break;
    }
}

void XcbKeyboard::act()
{
    if (manager_ != Manager::None) {
        take_ = nullptr;
        handOn_ = false;
        return;
    }
    // Qt asks for the keyboard with its own clock, which the focus changes
    // Qt asks for later are compared with.
    if (handOn_ && holding_ == XCB_WINDOW_NONE)
        if (QWidget *window = front())
            window->activateWindow();
    handOn_ = false;
    if (take_ && pointerInGame_ && holding_ == XCB_WINDOW_NONE) {
        QWidget *box = QApplication::activeModalWidget();
        (box && box->isVisible() ? box : take_.data())->activateWindow();
    }
    take_ = nullptr;
}

void XcbKeyboard::askForTheWindowManager()
{
    if (!asked_.empty()) {
        askAgain_ = true;
        return;
    }
    managerSeen_ = false;
    if (check_ == XCB_ATOM_NONE) {
        const xcb_intern_atom_cookie_t cookie
            = xcb_intern_atom(connection_, 0, uint16_t(std::strlen(kCheckName)), kCheckName);
        asked_.push_back({cookie.sequence, Question::Atom, XCB_WINDOW_NONE});
    } else {
        for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)); screen.rem;
             xcb_screen_next(&screen))
            askProperty(screen.data->root, Question::Root);
    }
    send();
}

void XcbKeyboard::askProperty(xcb_window_t window, Question::Kind kind)
{
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection_, 0, window, check_, XCB_ATOM_WINDOW, 0, 1);
    asked_.push_back({cookie.sequence, kind, window});
}

bool XcbKeyboard::answers(uint32_t upTo)
{
    bool any = false;
    // Each answer, taken from its list once it has come.
    const auto take = [this, &any, upTo](std::vector<unsigned int> &list, const auto &use) {
        for (auto asked = list.begin(); asked != list.end();) {
            void *reply = nullptr;
            xcb_generic_error_t *error = nullptr;
            if (*asked > upTo || !xcb_poll_for_reply(connection_, *asked, &reply, &error)) {
                ++asked;
                continue;
            }
            const std::unique_ptr<void, FreeWithFree> ownedReply(reply);
            const std::unique_ptr<xcb_generic_error_t, FreeWithFree> ownedError(error);
            const unsigned int sequence = *asked;
            asked = list.erase(asked);
            any = true;
            if (reply)
                use(sequence, reply);
        }
    };
    take(focusAsked_, [this](unsigned int sequence, void *reply) {
        if (focusSeen_ >= sequence)
            return;
        const xcb_window_t focus = static_cast<xcb_get_input_focus_reply_t *>(reply)->focus;
        holding_ = XCB_WINDOW_NONE;
        if (watched_.contains(focus)) {
            holding_ = focus;
            everHeld_ = true;
            if (QWidget *window = gameWindow(focus))
                toFront(window);
        }
    });
    take(leftAsked_, [this](unsigned int sequence, void *reply) {
        // Out of the game's windows into another program's: the keys follow
        // the pointer again. With the time of the leaving, X ignores this if
        // any program has set the keyboard since.
        const auto *pointer = static_cast<xcb_query_pointer_reply_t *>(reply);
        if (manager_ != Manager::None || !leftAsked_.empty() || pointerSeen_ > sequence || pointerInGame_
            || holding_ == XCB_WINDOW_NONE || watched_.contains(pointer->child))
            return;
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, leftTime_);
        send();
    });
    take(pointerAsked_, [this](unsigned int sequence, void *reply) {
        if (pointerSeen_ >= sequence)
            return;
        const auto *pointer = static_cast<xcb_query_pointer_reply_t *>(reply);
        pointer_ = QPoint(pointer->root_x, pointer->root_y);
        // The window on the screen the pointer is in: without a window
        // manager, the program's own, with no frame around it.
        pointerInGame_ = watched_.contains(pointer->child);
    });
    bool decisive = false;
    for (size_t i = 0; i < asked_.size();) {
        void *reply = nullptr;
        xcb_generic_error_t *error = nullptr;
        if (asked_[i].sequence > upTo || !xcb_poll_for_reply(connection_, asked_[i].sequence, &reply, &error)) {
            ++i;
            continue;
        }
        const std::unique_ptr<void, FreeWithFree> ownedReply(reply);
        const std::unique_ptr<xcb_generic_error_t, FreeWithFree> ownedError(error);
        const Question question = asked_[i];
        asked_.erase(asked_.begin() + std::ptrdiff_t(i));
        any = decisive = true;
        // An error (the named window is gone: a window manager that died)
        // answers no.
        if (reply)
            answered(question, reply);
    }
    if (decisive && !asked_.empty())
        send();
    if (decisive && asked_.empty())
        decided();
    return any;
}

void XcbKeyboard::answered(const Question &question, void *reply)
{
    if (question.kind == Question::Atom) {
        check_ = static_cast<const xcb_intern_atom_reply_t *>(reply)->atom;
        for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)); screen.rem;
             xcb_screen_next(&screen))
            askProperty(screen.data->root, Question::Root);
        return;
    }
    auto *property = static_cast<xcb_get_property_reply_t *>(reply);
    if (property->type != XCB_ATOM_WINDOW || property->format != 32 || xcb_get_property_value_length(property) < 4)
        return;
    xcb_window_t named = XCB_WINDOW_NONE;
    std::memcpy(&named, xcb_get_property_value(property), sizeof named);
    // The root names the manager's window, and that window names itself:
    // a name left behind by a manager that ended names a window gone.
    if (question.kind == Question::Root && named != XCB_WINDOW_NONE)
        askProperty(named, Question::Check);
    else if (question.kind == Question::Check && named == question.window) {
        managerSeen_ = true;
        // Its end, should it end without a word, is the manager's end.
        managerWindow_ = named;
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, named, XCB_CW_EVENT_MASK, &events);
    }
}

void XcbKeyboard::decided()
{
    manager_ = managerSeen_ ? Manager::Running : Manager::None;
    send();
    if (askAgain_) {
        askAgain_ = false;
        askForTheWindowManager();
        return;
    }
    if (manager_ == Manager::None && first_ && first_->isVisible() && !everHeld_)
        first_->activateWindow();
    first_ = nullptr;
}

} // namespace

std::unique_ptr<X11Keyboard> X11Keyboard::make()
{
    if (QGuiApplication::platformName() != QLatin1StringView("xcb"))
        return nullptr;
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::make_unique<XcbKeyboard>(connection, screen);
}

} // namespace tk

#else

namespace tk {

std::unique_ptr<X11Keyboard> X11Keyboard::make()
{
    return nullptr;
}

} // namespace tk

#endif
