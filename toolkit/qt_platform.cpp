// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/qt_platform.h"
#include "toolkit/form.h"
#include "toolkit/window_frame.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTime>
#include <QTimer>
#include <QWindow>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tk {

namespace {

class QtTimerSlot : public TimerSlot {
public:
    explicit QtTimerSlot(std::function<void()> onTick)
    {
        QObject::connect(&timer_, &QTimer::timeout, std::move(onTick));
    }
    void start(int intervalMs) override
    {
        // Short intervals need the precise timer; the rest may be coalesced.
        timer_.setTimerType(intervalMs < 20 ? Qt::PreciseTimer : Qt::CoarseTimer);
        timer_.start(intervalMs);
    }
    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

// Keeps a box on the screen: a box minimised through the window manager
// comes back at once. While a box is open the game's windows take no input,
// so a minimised box would leave its level looking frozen.
class StayOnScreen : public QObject {
public:
    explicit StayOnScreen(QWidget *box) : QObject(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::WindowStateChange && box->isMinimized()) {
            // After the window manager has finished minimising it.
            QTimer::singleShot(0, box, [box] {
                box->setWindowState(box->windowState() & ~Qt::WindowMinimized);
                box->activateWindow();
            });
        }
        return false;
    }
};

// Whether the game has the keyboard, as the window system says.
bool gameActive()
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// A box can open while the user is in another program: "Verloren" when the
// water is full, the rival's win. It must neither come over that program nor
// take its keyboard, yet the window system gives a modal window the keyboard
// as it maps it, whatever the window asks. So until the user is back in the
// game the box is not shown: the game's windows ask to be looked at and take
// no input, as under a box. Once the game is active, the box comes, in front
// and with the keyboard, and holds the game's windows itself.
class WaitForTheGame : public QObject {
public:
    explicit WaitForTheGame(QDialog &box) : box_(box)
    {
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                come();
        });
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible())
                QApplication::alert(top);
    }
    ~WaitForTheGame() override { qApp->removeEventFilter(this); }
    WaitForTheGame(const WaitForTheGame &) = delete;
    WaitForTheGame &operator=(const WaitForTheGame &) = delete;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        case QEvent::Close:
            // The window manager's close box, as a box would refuse it.
            return event->spontaneous();
        default:
            return false;
        }
    }

private:
    void come()
    {
        qApp->removeEventFilter(this);
        box_.show();
    }

    QDialog &box_;
};

// The keys that close a box or press its buttons count only when they were
// pressed for the box: a press that began before the box was on the screen
// was meant for the answer box (a child typing, Enter after Enter, while a
// timer opens "Verloren"), and the repeats of a held key are no press at
// all. Either would close the box before the child has read it. Such a key
// is dropped, press and release; the next press closes the box at once.
class KeysForTheBox : public QObject {
public:
    explicit KeysForTheBox(QDialog &box) : QObject(&box), box_(box) { qApp->installEventFilter(this); }
    ~KeysForTheBox() override { qApp->removeEventFilter(this); }
    KeysForTheBox(const KeysForTheBox &) = delete;
    KeysForTheBox &operator=(const KeysForTheBox &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Expose) {
            if (!onScreenSince_ && watched == box_.windowHandle() && box_.windowHandle()->isExposed())
                onScreenSince_ = now();
            return false;
        }
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        if (!widget || widget->window() != &box_ || !answers(*key, *widget))
            return false;
        if (type == QEvent::KeyRelease) {
            // The release of a dropped press goes with it.
            if (key->isAutoRepeat())
                return dropped_.contains(key->key());
            return dropped_.removeOne(key->key());
        }
        if (key->isAutoRepeat() || !pressedSinceOnScreen(*key)) {
            if (type == QEvent::KeyPress && !dropped_.contains(key->key()))
                dropped_.append(key->key());
            return true;
        }
        return false;
    }

private:
    // The keys a box answers to without text: Enter, Escape, and Space on a
    // button. Text typed into the password box is the child's to type.
    static bool answers(const QKeyEvent &key, const QWidget &target)
    {
        switch (key.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return true;
        case Qt::Key_Space:
            return qobject_cast<const QAbstractButton *>(&target) != nullptr;
        default:
            return false;
        }
    }

    // Milliseconds on the monotonic clock, which the window systems also
    // stamp their input with (X11 and Wayland on Linux, the message time on
    // Windows), in their 32-bit form.
    static qint64 now()
    {
        QElapsedTimer clock;
        clock.start();
        return clock.msecsSinceReference();
    }

    bool pressedSinceOnScreen(const QKeyEvent &key) const
    {
        if (!onScreenSince_)
            return false;
        // A press without a time of its own (sent by a program) is judged
        // by when it arrives: the box is on the screen by now.
        if (key.timestamp() == 0)
            return true;
        const auto since = static_cast<std::int32_t>(static_cast<std::uint32_t>(key.timestamp())
                                                     - static_cast<std::uint32_t>(onScreenSince_));
        // A stamp far from the clock comes from a window system with a clock
        // of its own; the press then counts, as it did before.
        return since >= 0 || since < -kOtherClockMs;
    }

    static constexpr std::int32_t kOtherClockMs = 60'000;

    QDialog &box_;
    qint64 onScreenSince_ = 0;
    QList<int> dropped_;
};

// The game's window a box belongs to: the box it opens over, the game's
// window the player is in, or else the game's window on the screen. The
// window system keeps the box above it, places it over it, and gives the
// keyboard back to the box when that window is clicked.
QWidget *boxOwner()
{
    if (QWidget *box = QApplication::activeModalWidget(); box && box->isVisible())
        return box;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (qobject_cast<Form *>(top) && top->isVisible() && !top->isMinimized())
            return top;
    return nullptr;
}

int runModal(QDialog &box)
{
    const BoxScope scope;
    box.setParent(boxOwner(), box.windowFlags());
    box.setWindowModality(Qt::ApplicationModal);
    new StayOnScreen(&box);
    new KeysForTheBox(box);
    if (gameActive())
        return box.exec();
    const WaitForTheGame wait(box);
    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::DialogExec);
    return box.result();
}

// A message box with the game's caption and one "OK".
void prepareBox(QMessageBox &box)
{
    box.setWindowTitle(kAppTitle);
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    // The message box fixes its own size from its contents; a spacer across
    // the bottom keeps it at least as wide as its caption.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(captionWidth(kAppTitle), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

// Shortens every word of text that is too wide for a line of a box on the
// screen by an ellipsis in its middle; a box cannot wrap a word, so one
// long word (a huge pasted number in its quotes) would run off the screen.
QString fitWords(const QString &text, const QFontMetrics &metrics)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    // The widest line the message box lays out before it wraps at words.
    const int widest = std::max(100, std::min(screenWidth - 480, 1000));
    QStringList words = text.split(u' ');
    for (QString &word : words)
        if (metrics.horizontalAdvance(word) > widest)
            word = metrics.elidedText(word, Qt::ElideMiddle, widest);
    return words.join(u' ');
}

} // namespace

std::unique_ptr<TimerSlot> QtTimerEngine::create(std::function<void()> onTick)
{
    return std::make_unique<QtTimerSlot>(std::move(onTick));
}

const QIcon &QtDialogs::icon(QStyle::StandardPixmap kind)
{
    QIcon &shared = kind == QStyle::SP_DialogOkButton ? ok_ : kind == QStyle::SP_DialogCancelButton ? cancel_ : error_;
    if (shared.isNull())
        shared = QApplication::style()->standardIcon(kind);
    return shared;
}

void QtDialogs::shareButtonIcons(QWidget *box)
{
    for (auto *buttons : box->findChildren<QDialogButtonBox *>())
        for (const auto &[which, kind] : {std::pair{QDialogButtonBox::Ok, QStyle::SP_DialogOkButton},
                                          std::pair{QDialogButtonBox::Cancel, QStyle::SP_DialogCancelButton}})
            if (QPushButton *button = buttons->button(which); button && !button->icon().isNull())
                button->setIcon(icon(kind));
}

void QtDialogs::message(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, kAppTitle, text);
    prepareBox(box);
    shareButtonIcons(&box);
    runModal(box);
}

void QtDialogs::error(const QString &text)
{
    // The error icon as the message box would draw it, from the shared icon.
    QMessageBox box(QMessageBox::NoIcon, kAppTitle, QString());
    const int side = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    box.setIconPixmap(icon(QStyle::SP_MessageBoxCritical).pixmap(QSize(side, side), box.devicePixelRatio()));
    box.setText(fitWords(text, box.fontMetrics()));
    prepareBox(box);
    shareButtonIcons(&box);
    runModal(box);
}

QString QtDialogs::input(const QString &caption, const QString &prompt, const QString &defaultText)
{
    QInputDialog dialog;
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Abbrechen"));
    // The dialog's layout fixes its least size from its contents; a spacer
    // keeps it at least as wide as its caption.
    if (QLayout *layout = dialog.layout())
        layout->addItem(new QSpacerItem(captionWidth(caption), 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    shareButtonIcons(&dialog);
    return runModal(dialog) == QDialog::Accepted ? dialog.textValue() : defaultText;
}

QtDesktop::QtDesktop() : keyboard_(X11Keyboard::make()) {}

QtDesktop::~QtDesktop() = default;

bool QtDesktop::programActive() const
{
    return gameActive();
}

void QtDesktop::restore(QWidget *window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
}

void QtDesktop::raise(QWidget *window)
{
    window->raise();
}

void QtDesktop::activate(QWidget *window)
{
    window->activateWindow();
}

void QtDesktop::alert(QWidget *window)
{
    QApplication::alert(window);
}

void QtDesktop::firstWindowShown(QWidget *window)
{
    // Elsewhere the window manager or the desktop gives it the keyboard.
    if (keyboard_)
        keyboard_->firstWindowShown(window);
}

bool QtDesktop::closesWindowsOnAltF4() const
{
    return !(keyboard_ && keyboard_->withoutWindowManager());
}

int QtDesktop::outerHeight(const QWidget *window) const
{
    const int outer = window->frameGeometry().height();
    if (outer > window->height())
        return outer;
    return standardOuterHeight(window->height());
}

int captionWidth(const QString &caption)
{
    // Title bars draw their text in a bold font, often a fifth larger than
    // the program's, beside the window's icon and up to three buttons. That
    // text is 1.35 times as wide as the program's font makes it; measured in
    // the bold font itself, the game would load a face of its own for it
    // (some 200 KiB), only to size a box. Many title bars centre the text in
    // the whole width (Qt's own on Wayland, GNOME's) and cut it where the
    // buttons begin, so the buttons' room is kept on both sides.
    return QFontMetrics(QApplication::font()).horizontalAdvance(caption) * 14 / 10 + 2 * (3 * 24 + 8);
}

int SystemClock::msecsOfDay() const
{
    return QTime::currentTime().msecsSinceStartOfDay();
}

void QtProcess::terminate()
{
    // exit(), not quit(): quit() would first try to close every window and so
    // run their close handlers.
    QCoreApplication::exit(0);
}

void QtProcess::endNow()
{
    if (shutdown)
        shutdown();
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace tk
