// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where another thread's news for an owner arrive: an object on the owner's
// thread that runs the owner's handler there when told. Telling posts an
// event that carries no data: the news wait under the teller's own lock, where
// the handler fetches them, so nothing the posted event holds is touched by
// both threads. The teller tells only while it knows the object is alive
// (under the lock the owner takes before it goes); an event posted before the
// object goes goes with it.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <functional>

namespace clip {

class Told final : public QObject {
public:
    explicit Told(std::function<void()> handler) : handler_(std::move(handler)) {}

    // Any thread. A bare event of Qt's own making: nothing of the module's is
    // written here and read on the owner's thread (a queued call to a member
    // would be: its slot object), so nothing goes by Qt's queue that the race
    // checker cannot see handed over.
    void tell() { QCoreApplication::postEvent(this, new QEvent(toldEvent)); }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != toldEvent)
            return QObject::event(event);
        if (handler_)
            handler_();
        return true;
    }

private:
    static constexpr QEvent::Type toldEvent = QEvent::User;

    std::function<void()> handler_;
};

} // namespace clip
