// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/qt_services.h"
#include "toolkit/qt_media.h"
#include "toolkit/qt_platform.h"
#include "toolkit/qt_sound.h"
#include "toolkit/random.h"

namespace tk {

namespace {

// The replacement if there is one, else the real service, made in its slot.
template <class Interface, class Real, class... Args>
Interface &choose(Interface *replacement, std::unique_ptr<Real> &real, Args &&...args)
{
    if (replacement)
        return *replacement;
    real = std::make_unique<Real>(std::forward<Args>(args)...);
    return *real;
}

MediaFactory &chooseMedia(MediaFactory *replacement, std::unique_ptr<QtMediaFactory> &real, const QString &clipModule)
{
    if (clipModule.isEmpty())
        return choose(replacement, real);
    return choose(replacement, real, clipModule);
}

Random &chooseRandom(Random *replacement, std::unique_ptr<LcgRandom> &real, std::unique_ptr<SystemClock> &clock)
{
    if (replacement)
        return *replacement;
    clock = std::make_unique<SystemClock>();
    return choose(replacement, real, *clock);
}

} // namespace

// The dispatcher reports on the dialogs chosen for the services; it is made
// after them, so they are chosen there first.
QtServices::QtServices(const Replacements &with, const QString &clipModule)
    : dispatcher_(choose(with.dialogs, dialogs_))
    , services_{choose(with.timers, timers_),
                with.dialogs ? *with.dialogs : *dialogs_,
                chooseMedia(with.media, media_, clipModule),
                choose(with.sound, sound_),
                chooseRandom(with.random, random_, clock_),
                choose(with.process, process_),
                dispatcher_,
                choose(with.desktop, desktop_)}
{}

QtServices::~QtServices() = default;

void QtServices::onShutdown(std::function<void()> release)
{
    if (process_)
        process_->shutdown = std::move(release);
}

} // namespace tk
