// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/qt_platform.h"
#include "toolkit/form.h"
#include "toolkit/window_frame.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTime>
#include <QTimer>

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

int runModal(QDialog &box)
{
    const BoxScope scope;
    box.setWindowModality(Qt::ApplicationModal);
    new StayOnScreen(&box);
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
    dialog.setMinimumWidth(captionWidth(caption));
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
    // (some 200 KiB), only to size a box.
    return QFontMetrics(QApplication::font()).horizontalAdvance(caption) * 14 / 10 + 4 * 24;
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
