// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clip module's owner in the game: it loads the module (velkclip, on
// FFmpeg's libraries) when the first clip or sound needs it, never at
// start-up, makes the module object and ends it, with its threads, when it
// goes. The clips and the sound reach the module through it alone.
//
// Threads: every member runs on the GUI thread. The load runs on a loading
// thread that this object owns and joins; its end is told through the event
// loop, so no caller waits for it but module(), at the first open of a clip
// that nothing prepared.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace tk {

namespace clip {
class Module;
}

class ClipModule {
public:
    // path: the module's file, with or without its suffix.
    explicit ClipModule(QString path);
    // Ends the module and its threads (every player it made has gone by
    // then), and joins a load that still runs.
    ~ClipModule();
    ClipModule(const ClipModule &) = delete;
    ClipModule &operator=(const ClipModule &) = delete;

    // Starts loading the module on the loading thread, unless it has started.
    void prepare();
    // Runs then from the event loop once the module has been loaded, with
    // the module, or null when it cannot be; starts the load if need be.
    // Nothing runs once context has gone.
    void whenLoaded(QObject *context, std::function<void(clip::Module *)> then);
    // The module, loading it here when no load has started, or waiting for
    // the one that runs (a library load: no other process); null without it.
    clip::Module *module();

private:
    // The load has ended: takes its result and tells whoever waits.
    void collect();

    QString path_;
    std::unique_ptr<QThread> loader_;
    bool collected_ = false;
    void *create_ = nullptr; // the entry point, written by the loader before it ends
    std::unique_ptr<clip::Module> module_;
    std::vector<std::pair<QPointer<QObject>, std::function<void(clip::Module *)>>> waiting_;
    QObject told_; // where the loader's end arrives
};

// Where the clip module lies: beside the program, in the build tree as where
// it is installed.
QString defaultClipModule();

} // namespace tk
