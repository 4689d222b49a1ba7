// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/qt_services.h"
#include "toolkit/dispatcher.h"
#include "toolkit/qt_clip_module.h"
#include "toolkit/qt_media.h"
#include "toolkit/qt_paper.h"
#include "toolkit/qt_platform.h"
#include "toolkit/qt_sound.h"
#include "toolkit/random.h"

namespace tk {

// None of these touches another on destruction, but for the clip module:
// the clips and the sound made from it go first, and it goes last, with its
// threads.
struct QtServices::Owned {
    std::unique_ptr<ClipModule> clips;
    std::unique_ptr<QtTimerEngine> timers;
    std::unique_ptr<QtDialogs> dialogs;
    std::unique_ptr<QtMediaFactory> media;
    std::unique_ptr<QtSound> sound;
    std::unique_ptr<SystemClock> clock;
    std::unique_ptr<LcgRandom> random;
    std::unique_ptr<QtProcess> process;
    std::unique_ptr<QtDesktop> desktop;
    std::unique_ptr<QtPaper> paper;
    std::unique_ptr<Dispatcher> dispatcher;
};

namespace {

// The replacement if there is one; else the real service, made by `make` and
// kept in `slot`.
template <class Interface, class Real, class Make>
Interface &choose(Interface *replacement, std::unique_ptr<Real> &slot, Make make)
{
    if (replacement)
        return *replacement;
    slot = make();
    return *slot;
}

template <class Real>
std::unique_ptr<Real> made()
{
    return std::make_unique<Real>();
}

} // namespace

// Each step below uses only what the steps above it chose; the bundle the
// windows see is bound last.
QtServices::QtServices(const Replacements &with, const QString &clipModule) : owned_(std::make_unique<Owned>())
{
    Owned &own = *owned_;
    TimerEngine &timers = choose(with.timers, own.timers, made<QtTimerEngine>);
    Dialogs &dialogs = choose(with.dialogs, own.dialogs, made<QtDialogs>);
    // Clips and sound play through one module: the one named, or else the
    // one installed beside the program.
    const auto clips = [&own, &clipModule]() -> ClipModule & {
        if (!own.clips)
            own.clips = std::make_unique<ClipModule>(clipModule.isEmpty() ? defaultClipModule() : clipModule);
        return *own.clips;
    };
    MediaFactory &media = choose(with.media, own.media, [&clips] { return std::make_unique<QtMediaFactory>(clips()); });
    Sound &sound = choose(with.sound, own.sound, [&clips] { return std::make_unique<QtSound>(clips()); });
    Random &random = choose(with.random, own.random, [&own] {
        // The real draw reseeds from the time of day, so it brings its clock.
        own.clock = std::make_unique<SystemClock>();
        return std::make_unique<LcgRandom>(*own.clock);
    });
    Process &process = choose(with.process, own.process, made<QtProcess>);
    Desktop &desktop = choose(with.desktop, own.desktop, made<QtDesktop>);
    Paper &paper = choose(with.paper, own.paper, made<QtPaper>);
    // Failures are reported in the boxes of whichever dialogs were chosen.
    own.dispatcher = std::make_unique<Dispatcher>(dialogs);

    services_ = std::make_unique<Services>(
        Services{timers, dialogs, media, sound, random, process, *own.dispatcher, desktop, paper});
}

QtServices::~QtServices() = default;

void QtServices::onShutdown(std::function<void()> release)
{
    if (owned_->process)
        owned_->process->shutdown = std::move(release);
}

} // namespace tk
