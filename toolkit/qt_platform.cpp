// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/qt_platform.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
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

void runBox(QMessageBox &box)
{
    box.setWindowTitle(kAppTitle);
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

std::unique_ptr<TimerSlot> QtTimerEngine::create(std::function<void()> onTick)
{
    return std::make_unique<QtTimerSlot>(std::move(onTick));
}

void QtDialogs::message(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, kAppTitle, text);
    runBox(box);
}

void QtDialogs::error(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, kAppTitle, text);
    runBox(box);
}

QString QtDialogs::input(const QString &caption, const QString &prompt, const QString &defaultText)
{
    QInputDialog dialog;
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Abbrechen"));
    dialog.setWindowModality(Qt::ApplicationModal);
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : defaultText;
}

bool QtDesktop::programActive() const
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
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
