// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where another thread's news for an owner arrive: an object on the owner's
// thread that runs the owner's handler there when told. Telling posts a call
// that carries no data: the news wait under the teller's own lock, where the
// handler fetches them, so nothing the posted call holds is touched by both
// threads. The teller tells only while it knows the object is alive (under
// the lock the owner takes before it goes); a call posted before the object
// goes goes with it.

#include <QObject>

#include <functional>

namespace clip {

class Told final : public QObject {
public:
    explicit Told(std::function<void()> handler) : handler_(std::move(handler)) {}

    // Any thread.
    void tell() { QMetaObject::invokeMethod(this, &Told::run, Qt::QueuedConnection); }

private:
    void run()
    {
        if (handler_)
            handler_();
    }

    std::function<void()> handler_;
};

} // namespace clip
