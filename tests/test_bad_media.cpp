// SPDX-License-Identifier: GPL-3.0-or-later
// Bad media and missing devices on the real clip player and sound. Every clip
// and the ghost's sound are in turn missing, a folder, empty, cut short,
// garbage, of the other kind or a picture: a clip that cannot play gives its
// error box, a sound that cannot play is silence, and the game plays on to its
// end without hanging. The same tables run in each environment the first
// argument names: none (this machine as it is; skipped on one without a sound
// server, where it would repeat the next), "no-sound-device" (the test's
// ctest entry points the sound at a server that is not there),
// "no-clip-module" (the clip module cannot be loaded, as without FFmpeg's
// libraries), and "sound-device", which starts a private sound server with a
// null output and at the end kills it while a clip plays.

#include "app/game.h"
#include "components/zahlbox.h"
#include "screens/film.h"
#include "screens/film2.h"
#include "screens/film3.h"
#include "screens/film4.h"
#include "screens/gefangen.h"
#include "screens/schatz.h"
#include "screens/texts.h"
#include "screens/velk.h"
#include "screens/velkh.h"
#include "tests/support/fixture.h"
#include "tests/support/media.h"
#include "tests/support/paths.h"
#include "clip/budget.h"
#include "clip/watch.h"
#include "toolkit/dispatcher.h"
#include "toolkit/qt_clip_module.h"
#include "toolkit/qt_media.h"
#include "toolkit/qt_sound.h"
#include "toolkit/clip_module.h"
#include "toolkit/controls.h"
#include "toolkit/pictures.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <linux/capability.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELK_ADDRESS_SANITIZER
#endif
#if __has_feature(thread_sanitizer)
#define VELK_THREAD_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VELK_ADDRESS_SANITIZER)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif
#if defined(__SANITIZE_THREAD__) || defined(VELK_THREAD_SANITIZER)
constexpr bool threadSanitizer = true;
#else
constexpr bool threadSanitizer = false;
#endif

enum class Mode { AsItIs, NoSoundDevice, NoClipModule, SoundDevice };

std::optional<Mode> modeNamed(const QByteArray &name)
{
    if (name == "no-sound-device")
        return Mode::NoSoundDevice;
    if (name == "no-clip-module")
        return Mode::NoClipModule;
    if (name == "sound-device" || name == "first-sound")
        return Mode::SoundDevice;
    return std::nullopt;
}

// Named "first-sound", the run is the sound-device run whose first sound is
// the one under test: nothing has asked the server for its devices before.
bool firstSoundRun = false;

// What all clips and the sound of one run are.
enum class Bad {
    Intact,
    Missing,
    Folder,
    Pipe,
    LoopingLink,
    Empty,
    CutInHeader,
    CutAfterHeader,
    CutHalfway,
    Garbage,
    OtherKind,
    Picture
};

struct Kind {
    Bad bad;
    const char *name;
};

const Kind kinds[] = {
    {Bad::Intact, "intact"},
    {Bad::Missing, "missing"},
    {Bad::Folder, "a folder"},
    {Bad::Pipe, "a named pipe nobody writes to"},
    {Bad::LoopingLink, "a link to itself"},
    {Bad::Empty, "empty"},
    {Bad::CutInHeader, "cut in the header"},
    {Bad::CutAfterHeader, "cut after the header"},
    {Bad::CutHalfway, "cut halfway"},
    {Bad::Garbage, "garbage"},
    {Bad::OtherKind, "of the other kind"}, // the clips hold the sound, the sound holds a clip
    {Bad::Picture, "a picture"},
};

const QStringList clips = {"1.avi", "3.avi", "4.avi", "5.avi"};

// Trouble with the sound: a sound server that hangs or comes back, sounds that
// Qt Multimedia must never see, and a header that lies about the length.
enum class Trouble {
    HangsAtClip,
    HangsAtFirstSound,
    ResumedMidClip,
    HangsBeforeGame,
    Restarted,
    HungThenRestarted,
    RestartedLate,
    SlowClip,
    SlowWav,
    ByteRateOne,
    StopPauses
};

// The RIFF chunk with that id at or after from: where its data begins.
qsizetype chunkData(const QByteArray &riff, const QByteArray &id, qsizetype from = 0)
{
    const qsizetype at = riff.indexOf(id, from);
    return at < 0 ? -1 : at + 8;
}

void putLe32(QByteArray &bytes, qsizetype at, quint32 value)
{
    char le[4];
    qToLittleEndian(value, le);
    bytes.replace(at, 4, le, 4);
}

// The game's clip with its sound stream at 10 samples a second: the rate in
// the stream's header (its scale is 1) and in its format.
QByteArray slowSoundClip(QByteArray avi)
{
    const qsizetype header = avi.indexOf("auds"); // the sound stream's header data
    if (header < 8 || avi.mid(header - 8, 4) != "strh")
        return {};
    putLe32(avi, header + 24, 10);
    const qsizetype format = chunkData(avi, "strf", header);
    putLe32(avi, format + 4, 10);
    putLe32(avi, format + 8, 20);
    return avi;
}

// Where the pictures and samples of a RIFF file begin: within the "movi"
// list of an AVI, after the data chunk's header in a WAV. Cut there, a file
// has every header and nothing to play.
qsizetype framesStart(const QByteArray &riff)
{
    if (riff.mid(8, 4) == "AVI ")
        return riff.indexOf("movi") + 4;
    return riff.indexOf("data") + 8;
}

// The content of one file of the kind, made from the intact file and, for the
// other kind, from an intact file of the other kind.
QByteArray contentOf(Bad bad, const QByteArray &intact, const QByteArray &otherKind, const QByteArray &picture)
{
    switch (bad) {
    case Bad::Intact:
        return intact;
    case Bad::Empty:
        return {};
    case Bad::CutInHeader: // in the AVI's stream headers, in the WAV's format
        return intact.left(intact.mid(8, 4) == "AVI " ? 100 : 30);
    case Bad::CutAfterHeader:
        return intact.left(framesStart(intact));
    case Bad::CutHalfway:
        return intact.left(intact.size() / 2);
    case Bad::Garbage:
        return randomBytes(64 * 1024, 2024);
    case Bad::OtherKind:
        return otherKind;
    case Bad::Picture:
        return picture;
    case Bad::Missing:
    case Bad::Folder:
    case Bad::Pipe:
    case Bad::LoopingLink:
        break;
    }
    return {};
}

// Clips made to break the player's limits, or to show what a player that
// loses track of time or sound would get wrong; each lies as 1.avi in a
// folder of its own.
enum class Crafted {
    TenFramesASecond,
    PictureAndSound,
    SoundOnly,
    SoundShorterThanPicture,
    OnePictureThenLongSound,
    SoundFiveOneThenMono,
    SoundStereoThenMono,
    LargestPictures,
    ManyReferenceFrames,
    DeepFormat,
    OneHugeSoundChunk,
    SoundChunkPastLargestPacket,
    SoundWithoutRate,
    SevenOneFloatSound,
    ScatteredBrokenPictures,
    BrokenRun,
    BFrames,
    HugePicture,
    PictureLargerThanItsHeader,
    PlaylistNamingAPipe,
    PlaylistNamingAClip,
    H264High1080p60,
    Hevc1080p,
    Vp91080p,
    Mjpeg1080p,
    H264High1440p,
    H264High2160p,
    Hevc2160p,
    Hevc1080p10Bits,
    HevcWithoutTag,
    PictureGrowingPastItsHeader,
    EmptyListsBeforeSoundWithoutRate,
    FolderNotUtf8,
    NotReadable,
};

// Rows whose pictures are as large as ordinary video gets: 1080p and more.
bool largePictures(Crafted crafted)
{
    switch (crafted) {
    case Crafted::LargestPictures:
    case Crafted::H264High1080p60:
    case Crafted::Hevc1080p:
    case Crafted::Vp91080p:
    case Crafted::Mjpeg1080p:
    case Crafted::H264High1440p:
    case Crafted::H264High2160p:
    case Crafted::Hevc2160p:
    case Crafted::Hevc1080p10Bits:
        return true;
    default:
        return false;
    }
}

// The name of the crafted clip's folder: bytes, as one of them is not UTF-8.
QByteArray folderOf(Crafted crafted)
{
    return crafted == Crafted::FolderNotUtf8 ? QByteArray("m\xe9"
                                                          "dien")
                                             : QByteArray::number(int(crafted));
}

// A program started with posix_spawn, its output into a file. QProcess starts
// programs through clone(), which the race checker's runtime (Clang 14) cannot
// follow in a process that has threads; posix_spawn does not go that way.
class Child {
public:
    Child() = default;
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    ~Child() { end(); }

    bool start(const QString &program, const QStringList &args, const QString &output,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        std::vector<QByteArray> argBytes{QFile::encodeName(program)}, envBytes;
        for (const QString &arg : args)
            argBytes.push_back(arg.toLocal8Bit());
        for (const QString &entry : env.toStringList())
            envBytes.push_back(entry.toLocal8Bit());
        std::vector<char *> argv, envp;
        for (QByteArray &arg : argBytes)
            argv.push_back(arg.data());
        for (QByteArray &entry : envBytes)
            envp.push_back(entry.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        const QByteArray out = QFile::encodeName(output);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed)
            pid_ = -1;
        return pid_ > 0;
    }
    bool running()
    {
        if (pid_ <= 0)
            return false;
        if (::waitpid(pid_, &status_, WNOHANG) == pid_)
            pid_ = -1;
        return pid_ > 0;
    }
    // Waits for the end; false when it has not come within ms.
    bool wait(int ms)
    {
        const QDeadlineTimer deadline(ms);
        while (running()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(10);
        }
        return true;
    }
    void signal(int number)
    {
        if (pid_ > 0)
            ::kill(pid_, number);
    }
    bool succeeded() const { return pid_ < 0 && WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }
    void end()
    {
        if (!running())
            return;
        signal(SIGCONT);
        signal(SIGTERM);
        if (!wait(5000)) {
            signal(SIGKILL);
            wait(5000);
        }
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
};

// Makes a file with ffmpeg from its synthetic sources; empty when that
// worked, otherwise what ffmpeg said.
QString ffmpeg(const QStringList &arguments, const QString &file)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("log"));
    Child process;
    if (!dir.isValid()
        || !process.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                          QStringList{"-v", "error", "-nostdin", "-y"} + arguments + QStringList{file}, log))
        return QStringLiteral("ffmpeg did not start");
    // Minutes, not seconds: a 2160p clip on a machine busy with builds.
    if (!process.wait(600000)) {
        process.end();
        return QStringLiteral("ffmpeg took too long");
    }
    if (!process.succeeded())
        return QStringLiteral("ffmpeg failed: ") + QString::fromLocal8Bit(readFile(log));
    return {};
}

// An AVI whose JPEG pictures say they are 16,000 x 16,000 pixels, and whose
// headers say so too or claim the pictures' own 16 x 16.
QByteArray hugePictureAvi(bool headerToo)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray avi = mjpegAvi(QList<QImage>(3, picture), 10, headerToo ? QSize(16000, 16000) : QSize());
    // The start of frame: marker, length, precision, height, width.
    return avi.replace(QByteArray("\xFF\xC0\x00\x11\x08\x00\x10\x00\x10", 9),
                       QByteArray("\xFF\xC0\x00\x11\x08\x3E\x80\x3E\x80", 9));
}

// A clip of ordinary video, as a camera or a phone makes it and a parent
// converts it: 2 s of moving test pictures at that size and rate with a
// 440 Hz tone, the picture coded with those arguments.
QString ordinaryClip(const QString &clip, const QString &size, int rate, const QStringList &picture,
                     const QString &sound = QStringLiteral("aac"))
{
    return ffmpeg(QStringList{"-f", "lavfi", "-i",
                              QStringLiteral("testsrc2=size=%1:rate=%2:duration=2").arg(size).arg(rate), "-f", "lavfi",
                              "-i", "sine=frequency=440:duration=2:sample_rate=48000"}
                      + picture + QStringList{"-c:a", sound},
                  clip);
}

// The clip's sound stream made to claim 0 samples a second, in its format.
QString withoutRate(const QString &clip)
{
    QByteArray avi = readFile(clip);
    const qsizetype format = avi.indexOf("strf", avi.indexOf("auds"));
    if (format < 0)
        return QStringLiteral("no sound header");
    putLe32(avi, format + 12, 0);
    return writeFile(clip, avi) ? QString() : clip;
}

// A clip of 6 s of moving pictures whose sound, in the codec, has that many
// channels for 3 s and then one: two stretches encoded apart and joined in
// one stream, as a recording from the TV changes its layout at a cut.
QString layoutChangingClip(const QString &folder, const QString &codec, int channels)
{
    QByteArray sound;
    for (const int count : {channels, 1}) {
        const QString part = folder + QStringLiteral("/part.") + codec;
        QString why = ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3:sample_rate=48000", "-ac",
                              QString::number(count), "-c:a", codec, "-b:a", "128k"},
                             part);
        if (!why.isEmpty())
            return why;
        sound += readFile(part);
    }
    const QString joined = folder + QStringLiteral("/sound.") + codec;
    if (!writeFile(joined, sound))
        return QStringLiteral("cannot write ") + joined;
    return ffmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=80x60:rate=10:duration=6", "-i", joined, "-c:v", "mjpeg", "-c:a", "copy"},
        folder + QStringLiteral("/1.avi"));
}

// While it lives, this thread reads files as any user does: without the
// capabilities that let root read a file whatever its permissions.
class AsAnyUser {
public:
    AsAnyUser()
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (syscall(SYS_capget, &header, saved_) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            reduced[capability / 32].effective &= ~(1u << (capability % 32));
        restore_ = syscall(SYS_capset, &header, reduced) == 0;
    }
    ~AsAnyUser()
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (restore_)
            syscall(SYS_capset, &header, saved_);
    }
    AsAnyUser(const AsAnyUser &) = delete;
    AsAnyUser &operator=(const AsAnyUser &) = delete;

private:
    __user_cap_data_struct saved_[2] = {};
    bool restore_ = false;
};

// The process's peak of resident memory since the last reset, in KiB; the
// reset makes the current figure the new peak.
qint64 peakKiB()
{
    for (const QByteArray &line : readFile(QStringLiteral("/proc/self/status")).split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
bool resetPeak()
{
    return writeFile(QStringLiteral("/proc/self/clear_refs"), "5\n");
}

// A clip player whose opens are recorded, on the real one.
struct Opening {
    QString name;
    QString failure; // empty when it opened
};

class TimedPlayer final : public tk::MediaPlayer {
public:
    TimedPlayer(std::vector<Opening> &log, std::unique_ptr<tk::MediaPlayer> real) : log_(log), real_(std::move(real)) {}
    void setFileName(const QString &name) override
    {
        name_ = name;
        real_->setFileName(name);
    }
    void open() override
    {
        try {
            real_->open();
        } catch (const tk::Failure &failure) {
            log_.push_back({name_, failure.message()});
            throw;
        }
        log_.push_back({name_, {}});
    }
    bool isOpen() const override { return real_->isOpen(); }
    void setDisplay(QWidget *window) override { real_->setDisplay(window); }
    void setDisplayRect(const QRect &rect) override { real_->setDisplayRect(rect); }
    void setDisplayName(const QString &name) override { real_->setDisplayName(name); }
    void play() override { real_->play(); }
    void stop() override { real_->stop(); }
    void setOnEnd(std::function<void()> onEnd) override { real_->setOnEnd(std::move(onEnd)); }

private:
    std::vector<Opening> &log_;
    std::unique_ptr<tk::MediaPlayer> real_;
    QString name_; // as given to the real player
};

class TimedMedia final : public tk::MediaFactory {
public:
    explicit TimedMedia(const QString &module) : real_(clipModuleOf(module)) {}
    std::unique_ptr<tk::MediaPlayer> create() override
    {
        return std::make_unique<TimedPlayer>(openings, real_.create());
    }
    std::vector<Opening> openings;

private:
    tk::QtMediaFactory real_;
};

// The real sound, every call timed and recorded.
struct SoundCall {
    QString what;
    qint64 ms;
};

// The clip module of the run, for the sounds made by the game's fixture.
QString soundModule = clipModulePath();

class TimedSound final : public tk::Sound {
public:
    TimedSound() : real_(clipModuleOf(soundModule)) {}
    void playSync(const QString &name) override
    {
        timed(QStringLiteral("sync ") + name, [&] { real_.playSync(name); });
    }
    void playLoop(const QString &name) override
    {
        timed(QStringLiteral("loop ") + name, [&] { real_.playLoop(name); });
    }
    void stop() override
    {
        timed(QStringLiteral("stop"), [&] { real_.stop(); });
    }
    std::vector<SoundCall> calls;

    QStringList log() const
    {
        QStringList list;
        for (const SoundCall &call : calls)
            list << call.what;
        return list;
    }

private:
    void timed(const QString &what, const std::function<void()> &call)
    {
        QElapsedTimer clock;
        clock.start();
        call();
        calls.push_back({what, clock.elapsed()});
    }
    tk::QtSound real_;
};

// The whole game on the real clip player and sound, with virtual time,
// scripted boxes, a controlled random draw and an observable process end.
using Play = GameFixture<TimedMedia, TimedSound>;

// The picture does not change for a while: the clip has ended (or stalls).
bool standsStill(QWidget &window)
{
    const QImage before = shot(window);
    QTest::qWait(400);
    return shot(window) == before;
}

// A child of the window covers exactly the rectangle: the clip's picture.
bool hasPictureIn(const QWidget *window, const QRect &rect)
{
    for (const QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->geometry() == rect && child->isVisibleTo(window))
            return true;
    return false;
}

// The picture in the rectangle changes: the clip is playing.
bool moves(QWidget &window, const QRect &rect)
{
    const QImage before = shot(window).copy(rect);
    QTest::qWait(300);
    return shot(window).copy(rect) != before;
}

// A sound call that has nothing to play returns at once; this allows for a
// busy machine.
const qint64 promptMs = 500;
// A clip's stop hands its decoding thread the end and returns: expected in
// a few milliseconds, allowed ten times as long and more.
const qint64 stopPromptMs = 100;
// A posted event waits for the GUI thread's work at hand, a picture shown
// and a little bookkeeping (milliseconds); allowed ten times as long.
const qint64 answerMs = 150;

// The longest a posted event waited for the GUI thread over that time, with
// one event posted at a time.
qint64 slowestAnswerMs(int forMs)
{
    QElapsedTimer total;
    total.start();
    qint64 slowest = 0;
    while (total.elapsed() < forMs) {
        QElapsedTimer waited;
        waited.start();
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        while (!ran)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        slowest = qMax(slowest, waited.elapsed());
        QTest::qWait(20);
    }
    return slowest;
}

// The most a player's loaded clip held at once, as its decoding thread
// answers, asked every 10 ms from the event loop while this lives.
class HeldWatch {
public:
    HeldWatch(clip::watch::Functions watch, const tk::clip::Player &player) : watch_(watch), player_(player)
    {
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { look(); });
        timer_.start(10);
    }
    const clip::watch::Held &most() const { return most_; }
    int answers() const { return answers_; }

private:
    void look()
    {
        // Each loaded clip (a play after a stop loads it anew) counts its own.
        clip::watch::Held held;
        int answers = 0;
        if (watch_.held(player_, &held, &answers) && answers != seen_) {
            answers_ += qMax(0, answers - seen_);
            most_.bytes = qMax(most_.bytes, held.bytes);
            most_.soundBytes = qMax(most_.soundBytes, held.soundBytes);
        }
        seen_ = answers;
        watch_.ask(player_);
    }

    clip::watch::Functions watch_;
    const tk::clip::Player &player_;
    QTimer timer_;
    int seen_ = 0;
    int answers_ = 0;
    clip::watch::Held most_;
};

// What a short program prints, or nothing when it fails or takes long.
std::optional<QByteArray> outputOf(const QString &program, const QStringList &args)
{
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("out"));
    Child child;
    if (program.isEmpty() || !dir.isValid() || !child.start(program, args, output))
        return std::nullopt;
    if (!child.wait(5000)) {
        child.end();
        return std::nullopt;
    }
    if (!child.succeeded())
        return std::nullopt;
    return readFile(output);
}

// How many threads of this process a clip module's sound runs on: its audio
// thread, and the thread that listens to the sound server.
int soundThreads()
{
    static const QRegularExpression name(QStringLiteral("^velk (audio|sound)$"));
    int count = 0;
    const QString tasks = QStringLiteral("/proc/self/task/");
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        count += int(name.match(QString::fromLocal8Bit(readFile(tasks + task + "/comm")).trimmed()).hasMatch());
    return count;
}

QString pactl()
{
    return QStandardPaths::findExecutable(QStringLiteral("pactl"));
}

// Whether the sound server of the environment answers and has an output.
bool soundServerHasOutput()
{
    const auto sinks = outputOf(pactl(), {"list", "short", "sinks"});
    return sinks && !sinks->trimmed().isEmpty();
}

// A private sound server with one null output, for a run with a sound device
// on any machine. It lives in a temporary folder, talks to no other server or
// bus, and ends itself ten minutes after its last client has gone, should the
// test not end it: long enough to outlast the making of the crafted clips on
// a loaded machine, before the first sound connects.
class SoundServer {
public:
    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("pulseaudio")); }

    // Empty when the server runs; otherwise why it does not.
    QString start()
    {
        if (!dir_.isValid())
            return QStringLiteral("no temporary folder");
        const QString socket = dir_.filePath(QStringLiteral("native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
            env.insert(QString::fromLatin1(name), dir_.path());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + dir_.filePath("no-bus"));
        env.remove(QStringLiteral("PULSE_SERVER"));
        if (!server_.start(program(),
                           {"-n", "--daemonize=no", "--use-pid-file=no", "--disable-shm=yes", "--exit-idle-time=600",
                            "--log-target=stderr", "-L", "module-null-sink", "-L",
                            "module-native-protocol-unix auth-anonymous=1 socket=" + socket},
                           log(), env))
            return QStringLiteral("pulseaudio did not start");
        // The socket comes after the null output: once it answers, so does the
        // device. Qt's sound backend, refused once, does not try again.
        const QDeadlineTimer deadline(10000);
        while (!QFileInfo::exists(socket) || !outputOf(pactl(), {"-s", "unix:" + socket, "info"})) {
            if (deadline.hasExpired() || !server_.running())
                return QStringLiteral("pulseaudio gave no socket: ") + QString::fromLocal8Bit(readFile(log()));
            QThread::msleep(20);
        }
        qputenv("PULSE_SERVER", "unix:" + socket.toLocal8Bit());
        return {};
    }

    // The server dies as a crashed one would, also one that hangs.
    void kill()
    {
        server_.signal(SIGKILL);
        server_.wait(5000);
        paused_ = false;
    }

    // The server hangs, as a stalled one does, and comes back.
    void pause()
    {
        server_.signal(SIGSTOP);
        paused_ = true;
    }
    void resume()
    {
        if (paused_)
            server_.signal(SIGCONT);
        paused_ = false;
    }

    // A new server on the same socket, as after an update or a new login.
    QString restart()
    {
        kill();
        QFile::remove(dir_.filePath(QStringLiteral("native")));
        return start();
    }

    // Records what the server's output plays, from now until the recorder
    // ends: 48 kHz mono, signed 16-bit.
    bool record(Child &recorder, const QString &file) const
    {
        const QString parec = QStandardPaths::findExecutable(QStringLiteral("parec"));
        return !parec.isEmpty()
            && recorder.start(parec,
                              {"-s", "unix:" + dir_.filePath(QStringLiteral("native")), "-d", "null.monitor", "--raw",
                               "--format=s16le", "--rate=48000", "--channels=1", "--latency-msec=20", file},
                              dir_.filePath(QStringLiteral("parec.log")));
    }

    // How many sounds the server plays now: its sink inputs that are not
    // paused (corked); -1 when it does not answer.
    int playing() const
    {
        if (paused_)
            return -1;
        const auto out
            = outputOf(pactl(), {"-s", "unix:" + dir_.filePath(QStringLiteral("native")), "list", "sink-inputs"});
        if (!out)
            return -1;
        return int(out->count("Sink Input #") - out->count("Corked: yes"));
    }

    ~SoundServer() { resume(); }

private:
    QString log() const { return dir_.filePath(QStringLiteral("server.log")); }
    QTemporaryDir dir_;
    Child server_; // declared after the folder, so it ends first
    bool paused_ = false;
};

// A WAV at 22,050 Hz, mono, of that many ms: a tone of 440 Hz for the first
// loudMs of every periodMs, silence between.
QByteArray beepsWav(int ms, int periodMs, int loudMs)
{
    constexpr int rate = 22050;
    QByteArray samples;
    for (int i = 0; i < qint64(rate) * ms / 1000; ++i) {
        const bool loud = qint64(i) * 1000 / rate % periodMs < loudMs;
        samples += le16(quint16(qint16(loud ? 16000 * std::sin(i * 2 * M_PI * 440 / rate) : 0)));
    }
    const QByteArray fmt = le16(1) + le16(1) + le32(rate) + le32(rate * 2) + le16(2) + le16(16);
    return chunk("RIFF", "WAVE" + chunk("fmt ", fmt) + chunk("data", samples));
}

// The server's output as recorded (48 kHz mono, signed 16-bit), in blocks of
// 2 ms: whether each is loud, against the loudest sample and a floor.
std::vector<bool> loudBlocks(const QByteArray &raw)
{
    std::vector<int> peaks;
    int peak = 0;
    for (qsizetype at = 0; at + 1 < raw.size(); at += 2) {
        const int sample = qAbs(int(qFromLittleEndian<qint16>(raw.constData() + at)));
        if ((at / 2) % 96 == 0)
            peaks.push_back(0);
        peaks.back() = qMax(peaks.back(), sample);
        peak = qMax(peak, sample);
    }
    std::vector<bool> loud(peaks.size());
    std::transform(peaks.begin(), peaks.end(), loud.begin(), [&](int block) { return block > qMax(peak / 8, 50); });
    return loud;
}

// How many ms of the recording's last lastMs were loud.
qint64 loudMsOf(const QByteArray &raw, qint64 lastMs)
{
    const std::vector<bool> loud = loudBlocks(raw);
    const auto from = loud.end() - qMin<qsizetype>(qsizetype(loud.size()), qsizetype(lastMs / 2));
    return 2 * qint64(std::count(from, loud.end(), true));
}

// The loud stretches of a recording, as (start, length) in ms; quiet gaps
// shorter than 10 ms do not part them.
std::vector<std::pair<qint64, qint64>> burstsOf(const QByteArray &raw)
{
    const std::vector<bool> loud = loudBlocks(raw);
    std::vector<std::pair<qint64, qint64>> bursts;
    for (qsizetype i = 0; i < qsizetype(loud.size()); ++i) {
        if (!loud[size_t(i)])
            continue;
        const qint64 ms = 2 * i;
        if (!bursts.empty() && ms - (bursts.back().first + bursts.back().second) <= 10)
            bursts.back().second = ms + 2 - bursts.back().first;
        else
            bursts.emplace_back(ms, 2);
    }
    return bursts;
}

} // namespace

class TestBadMedia : public QObject {
    Q_OBJECT
public:
    TestBadMedia(Mode mode, SoundServer *server) : mode_(mode), server_(server) {}

private slots:
    void initTestCase();
    void cleanupTestCase();

    void aClipOpensOrFailsWithItsMessage_data();
    void aClipOpensOrFailsWithItsMessage();
    void aSoundPlaysOrIsSilenceInTime_data();
    void aSoundPlaysOrIsSilenceInTime();
    void aCraftedClipPlaysInTimeOrFailsAtOnce_data();
    void aCraftedClipPlaysInTimeOrFailsAtOnce();
    void whatRunsWhileAClipOpensIsSafe_data();
    void whatRunsWhileAClipOpensIsSafe();
    void theGamePlaysToItsEnd_data();
    void theGamePlaysToItsEnd();
    void soundTroubleCostsOnlySound_data();
    void soundTroubleCostsOnlySound();
    void aShortSoundIsHeardWhole_data();
    void aShortSoundIsHeardWhole();
    void quittingAfterAHungServerIsPrompt_data();
    void quittingAfterAHungServerIsPrompt();
    void theGhostsSoundIsHeardAsAsked_data();
    void theGhostsSoundIsHeardAsAsked();
    void aClipGoesOnWithItsSoundWhereItStood_data();
    void aClipGoesOnWithItsSoundWhereItStood();
    // Last: it ends the sound server.
    void theSoundServerDiesWhileAClipPlays();

private:
    void kindRows();
    // Makes the kind's folder the current one, as the game finds its files there.
    bool enter(Bad bad) { return QDir::setCurrent(dir_.filePath(QString::number(int(bad)))); }
    // What an open of a clip of the kind throws here; empty when it opens.
    QString failureOf(Bad bad) const;
    static bool hasPicture(Bad bad) { return bad == Bad::Intact || bad == Bad::CutHalfway; }
    // The length of the kind's sound in ms, from the samples its file holds
    // (the game's own 2.wav, whole or cut); -1 when it has none to play.
    qint64 lengthOf(Bad bad) const
    {
        if (mode_ == Mode::NoClipModule || (bad != Bad::Intact && bad != Bad::CutHalfway))
            return -1;
        const QByteArray bytes = readFile(QDir::current().absoluteFilePath(kGespenstSound));
        const quint32 byteRate = qFromLittleEndian<quint32>(bytes.constData() + 28);
        return (bytes.size() - framesStart(bytes)) * 1000 / byteRate;
    }
    QString module() const
    {
        return mode_ == Mode::NoClipModule ? dir_.filePath(QStringLiteral("velkclip.so")) : clipModulePath();
    }

    // Makes the crafted clip in its folder at its first use; empty when it is
    // there, otherwise why not.
    QString craft(Crafted crafted, QByteArray &folder);
    QString makeCrafted(Crafted crafted, const QByteArray &folder);

    Mode mode_;
    SoundServer *server_;
    bool soundDevice_ = false;
    QTemporaryDir dir_;
    QString previousDir_;
    QSet<int> crafted_; // the crafted clips made
};

void TestBadMedia::initTestCase()
{
    soundModule = module();
    // The game raises its first clip window five times a second.
    fake::quietRaiseWarnings();
    previousDir_ = QDir::currentPath();
    if (mode_ == Mode::SoundDevice) {
        if (SoundServer::program().isEmpty())
            QSKIP("pulseaudio is not installed: no sound server to start");
        const QString why = server_->start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    // Asked of the sound server itself: Qt Multimedia stays the clip module's
    // alone, on its audio thread, as in the game (used here, it would tie its
    // connection to the server to this thread).
    soundDevice_ = soundServerHasOutput();
    switch (mode_) {
    case Mode::AsItIs:
        // Without a sound server here, this run is the no-sound-device run
        // over again: the same cases, the same answers, a minute and a half
        // more of every test run.
        if (!soundDevice_)
            QSKIP("no sound server on this machine: the no-sound-device run covers it");
        break;
    case Mode::NoSoundDevice:
        QVERIFY2(!soundDevice_, "the environment still offers a sound device");
        break;
    case Mode::SoundDevice:
        QVERIFY2(soundDevice_, "the private sound server offers no device");
        break;
    case Mode::NoClipModule:
        break;
    }

    // One folder per kind, each with all four clips and the sound of that kind.
    QVERIFY(dir_.isValid());
    // A clip module that is there but cannot be loaded.
    QVERIFY(writeFile(dir_.filePath(QStringLiteral("velkclip.so")), "kein Modul\n"));
    const QByteArray picture = readFile(QStringLiteral(":/assets/castle.png"));
    const QByteArray sound = readFile(mediaFile(QStringLiteral("2.wav")));
    QVERIFY(!picture.isEmpty() && !sound.isEmpty());
    QVERIFY(framesStart(sound) > 12);
    for (const Kind &kind : kinds) {
        QDir folder(dir_.path());
        const QString name = QString::number(int(kind.bad));
        QVERIFY(folder.mkdir(name) && folder.cd(name));
        for (const QString &file : clips + QStringList{kGespenstSound}) {
            if (kind.bad == Bad::Missing)
                continue;
            if (kind.bad == Bad::Folder) {
                QVERIFY(folder.mkdir(file));
                continue;
            }
            const QByteArray path = QFile::encodeName(folder.filePath(file));
            if (kind.bad == Bad::Pipe) {
                QCOMPARE(::mkfifo(path.constData(), 0644), 0);
                continue;
            }
            if (kind.bad == Bad::LoopingLink) {
                QCOMPARE(::symlink(QFile::encodeName(file).constData(), path.constData()), 0);
                continue;
            }
            const QByteArray intact = readFile(mediaFile(file));
            QVERIFY2(!intact.isEmpty(), qPrintable(file + " is missing from the media folder"));
            QVERIFY(framesStart(intact) > 12);
            const QByteArray other = file == kGespenstSound ? readFile(mediaFile(QStringLiteral("1.avi"))) : sound;
            QVERIFY(writeFile(folder.filePath(file), contentOf(kind.bad, intact, other, picture)));
        }
    }

    // The crafted clips are made at their first use (craft): the large ones
    // take seconds each, and some runs play none.
    QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("crafted")));
}

QString TestBadMedia::craft(Crafted crafted, QByteArray &folder)
{
    folder = QFile::encodeName(dir_.filePath(QStringLiteral("crafted/"))) + folderOf(crafted);
    if (crafted_.contains(int(crafted)))
        return {};
    if (::mkdir(folder.constData(), 0755) != 0)
        return QStringLiteral("cannot make the folder of crafted clip %1").arg(int(crafted));
    QString why = makeCrafted(crafted, folder);
    if (why.isEmpty())
        crafted_.insert(int(crafted));
    return why;
}

QString TestBadMedia::makeCrafted(Crafted crafted, const QByteArray &folder)
{
    const QString clip = QFile::decodeName(folder + "/1.avi");
    const QString media = mediaDir() + QLatin1Char('/');
    // By the bytes of its name, which need not be UTF-8.
    const auto copy = [&](const QString &file) {
        const QByteArray bytes = readFile(media + file);
        FILE *out = std::fopen(folder + "/1.avi", "wb");
        const bool written
            = out && std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out) == size_t(bytes.size());
        return (out && std::fclose(out) == 0 && written) ? QString() : QStringLiteral("cannot copy ") + file;
    };
    switch (crafted) {
    case Crafted::TenFramesASecond:
        return ffmpeg({"-f", "lavfi", "-i", "testsrc=size=80x60:rate=10:duration=3", "-c:v", "mjpeg"}, clip);
    case Crafted::PictureAndSound:
        return copy(QStringLiteral("1.avi"));
    case Crafted::SoundOnly:
        return copy(kGespenstSound);
    case Crafted::SoundShorterThanPicture: // 8 s of noise pictures, 10 MB, with 0.5 s of sound
        return ffmpeg({"-f", "lavfi", "-i", "nullsrc=size=320x240:rate=25:duration=8,geq=random(1)*255:128:128", "-f",
                       "lavfi", "-i", "anoisesrc=duration=0.5:sample_rate=22050", "-c:v", "mjpeg", "-q:v", "1", "-c:a",
                       "pcm_s16le"},
                      clip);
    case Crafted::OnePictureThenLongSound: // 200 s of sound, 8.8 MB
        return ffmpeg({"-f", "lavfi", "-i", "color=red:size=64x48:rate=1:duration=1", "-f", "lavfi", "-i",
                       "sine=duration=200:sample_rate=22050", "-c:v", "mjpeg", "-c:a", "pcm_s16le"},
                      clip);
    case Crafted::SoundFiveOneThenMono:
        return layoutChangingClip(QFile::decodeName(folder), QStringLiteral("ac3"), 6);
    case Crafted::SoundStereoThenMono:
        return layoutChangingClip(QFile::decodeName(folder), QStringLiteral("mp2"), 2);
    case Crafted::LargestPictures: // 4096 x 4096 noise, 12 MB a picture: each takes a while to decode
        return ffmpeg({"-f", "lavfi", "-i", "color=gray:size=4096x4096:rate=5:duration=1.6,noise=alls=100:allf=t+u",
                       "-c:v", "mjpeg", "-q:v", "4"},
                      clip);
    case Crafted::ManyReferenceFrames: // 4096 x 4096, 4:4:4 at 10 bits, 16 frames referred to: 100 MB a frame
        return ffmpeg({"-f", "lavfi", "-i", "color=black:size=4096x4096:rate=25:duration=0.08", "-c:v", "libx264",
                       "-preset", "ultrafast", "-pix_fmt", "yuv444p10le", "-x264-params", "ref=16"},
                      clip);
    case Crafted::DeepFormat: // 1080p with 16 frames referred to: 12 MB a frame at 4:4:4 and 10 bits, 3 MB at 4:2:0
        return ffmpeg({"-f", "lavfi", "-i", "color=black:size=1920x1080:rate=25:duration=0.08", "-c:v", "libx264",
                       "-preset", "ultrafast", "-pix_fmt", "yuv444p10le", "-x264-params", "ref=16"},
                      clip);
    case Crafted::H264High1080p60:
        return ordinaryClip(
            clip, "1920x1080", 60,
            {"-c:v", "libx264", "-preset", "veryfast", "-profile:v", "high", "-x264-params", "ref=4:bframes=3"});
    case Crafted::Hevc1080p:
        return ordinaryClip(
            clip, "1920x1080", 10,
            {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "ref=4:log-level=error", "-tag:v", "HEVC"});
    case Crafted::Vp91080p:
        return ordinaryClip(clip, "1920x1080", 10, {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8"});
    case Crafted::Mjpeg1080p:
        return ordinaryClip(clip, "1920x1080", 10, {"-c:v", "mjpeg"});
    case Crafted::H264High1440p: // 5.5 MB a frame: refused by a worst case of 18 frames of it
        return ordinaryClip(
            clip, "2560x1440", 10,
            {"-c:v", "libx264", "-preset", "veryfast", "-profile:v", "high", "-x264-params", "ref=4:bframes=3"},
            QStringLiteral("pcm_s16le"));
    case Crafted::H264High2160p: // 5 pictures a second: each is slow to make
        return ordinaryClip(
            clip, "3840x2160", 5,
            {"-c:v", "libx264", "-preset", "veryfast", "-profile:v", "high", "-x264-params", "ref=4:bframes=3"});
    case Crafted::Hevc2160p: // 5 pictures a second: each is slow to make
        return ordinaryClip(
            clip, "3840x2160", 5,
            {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "ref=4:log-level=error", "-tag:v", "HEVC"});
    case Crafted::Hevc1080p10Bits: // 6.2 MB a frame: refused by a worst case of 18 frames of it
        return ordinaryClip(clip, "1920x1080", 10,
                            {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "ref=4:log-level=error",
                             "-pix_fmt", "yuv420p10le", "-tag:v", "HEVC"});
    case Crafted::PictureGrowingPastItsHeader: { // 2 s of 320 x 240, then 100 MB frames shown 2 late
        const QString small = QFile::decodeName(folder + "/small.h264");
        const QString large = QFile::decodeName(folder + "/large.h264");
        const QString both = QFile::decodeName(folder + "/both.h264");
        if (QString why = ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-c:v", "libx264",
                                  "-preset", "ultrafast", "-f", "h264"},
                                 small);
            !why.isEmpty())
            return why;
        if (QString why = ffmpeg({"-f", "lavfi", "-i", "color=black:size=4096x4096:rate=25:duration=0.32", "-c:v",
                                  "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv444p10le", "-x264-params",
                                  "ref=16:bframes=3", "-f", "h264"},
                                 large);
            !why.isEmpty())
            return why;
        if (!writeFile(both, readFile(small) + readFile(large)))
            return QStringLiteral("cannot write ") + both;
        return ffmpeg({"-framerate", "25", "-i", both, "-c:v", "copy"}, clip);
    }
    case Crafted::HevcWithoutTag: // as FFmpeg writes HEVC into an AVI: read back as raw pictures
        return ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=10:duration=2", "-f", "lavfi", "-i",
                       "sine=frequency=440:duration=2", "-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                       "log-level=error", "-c:a", "pcm_s16le"},
                      clip);
    case Crafted::OneHugeSoundChunk:             // 2 s of pictures, and 40 minutes of 8 kHz sound in one 20 MB chunk
    case Crafted::SoundChunkPastLargestPacket: { // or 108 minutes in one of 52 MB, past the largest packet
        const QString samples
            = crafted == Crafted::OneHugeSoundChunk ? QStringLiteral("20000000") : QStringLiteral("52000000");
        return ffmpeg({"-f", "lavfi", "-i", "testsrc=size=80x60:rate=10:duration=2", "-f", "lavfi", "-i",
                       "anullsrc=sample_rate=8000:channel_layout=mono", "-af",
                       "atrim=end_sample=" + samples + ",asetnsamples=n=" + samples, "-c:v", "mjpeg", "-c:a", "pcm_u8"},
                      clip);
    }
    case Crafted::SoundWithoutRate: // the sound's header claims 0 samples a second
    case Crafted::EmptyListsBeforeSoundWithoutRate: {
        if (QString why = ffmpeg({"-f", "lavfi", "-i", "testsrc=size=80x60:rate=10:duration=2", "-f", "lavfi", "-i",
                                  "sine=duration=2:sample_rate=22050", "-c:v", "mjpeg", "-c:a", "pcm_s16le"},
                                 clip);
            !why.isEmpty())
            return why;
        if (crafted == Crafted::EmptyListsBeforeSoundWithoutRate) {
            // 3000 stream lists that hold no stream header before the
            // sound's: FFmpeg counts no stream for them.
            QByteArray avi = readFile(clip);
            const qsizetype sound = avi.lastIndexOf("LIST", avi.indexOf("auds"));
            if (sound < 0 || avi.mid(sound + 8, 4) != "strl" || avi.mid(12, 4) != "LIST")
                return QStringLiteral("no sound stream list");
            QByteArray empty;
            for (int i = 0; i < 3000; ++i)
                empty += list("strl", {});
            avi.insert(sound, empty);
            putLe32(avi, 4, qFromLittleEndian<quint32>(avi.constData() + 4) + quint32(empty.size()));
            putLe32(avi, 16, qFromLittleEndian<quint32>(avi.constData() + 16) + quint32(empty.size()));
            if (!writeFile(clip, avi))
                return QStringLiteral("cannot write ") + clip;
        }
        return withoutRate(clip);
    }
    case Crafted::SevenOneFloatSound: // 32-bit float in eight channels, each sample frame a packet
        return ffmpeg({"-f", "lavfi", "-i", "testsrc=size=80x60:rate=10:duration=6", "-f", "lavfi", "-i",
                       "sine=duration=6:sample_rate=48000", "-ac", "8", "-c:v", "mjpeg", "-c:a", "pcm_f32le"},
                      clip);
    case Crafted::ScatteredBrokenPictures: // 300 pictures at 50 a second, every other noise
    case Crafted::BrokenRun: {             // the same, but for 120 in a row from the 31st
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray avi = mjpegAvi(QList<QImage>(300, picture), 50);
        qsizetype at = avi.indexOf("movi");
        for (int frame = 0; frame < 300; ++frame) {
            at = avi.indexOf("00dc", at + 4);
            const quint32 size = qFromLittleEndian<quint32>(avi.constData() + at + 4);
            if (crafted == Crafted::BrokenRun ? frame >= 30 && frame < 150 : frame % 2 == 1)
                avi.replace(at + 8, qsizetype(size), randomBytes(qsizetype(size), quint32(frame)));
        }
        return writeFile(clip, avi) ? QString() : clip;
    }
    case Crafted::BFrames: { // pictures that come out of the decoder late: red, and blue from 2.5 s
        const QString colours = QStringLiteral("nullsrc=s=80x60:r=5:d=3,format=gbrp,")
            + QStringLiteral("geq=r='if(gte(T\\,2.5)\\,0\\,220)':g=0:b='if(gte(T\\,2.5)\\,220\\,0)'");
        return ffmpeg(
            {"-f", "lavfi", "-i", colours, "-c:v", "libx264", "-preset", "medium", "-bf", "3", "-pix_fmt", "yuv420p"},
            clip);
    }
    case Crafted::HugePicture:
    case Crafted::PictureLargerThanItsHeader:
        return writeFile(clip, hugePictureAvi(crafted == Crafted::HugePicture)) ? QString() : clip;
    case Crafted::PlaylistNamingAPipe:
        if (::mkfifo(folder + "/pipe", 0644) != 0)
            return QStringLiteral("no pipe");
        return writeFile(clip, "ffconcat version 1.0\nfile pipe\n") ? QString() : clip;
    case Crafted::PlaylistNamingAClip:
        return writeFile(clip,
                         "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\n" + QFile::encodeName(media)
                             + "1.avi\n#EXT-X-ENDLIST\n")
            ? QString()
            : clip;
    case Crafted::FolderNotUtf8:
        return copy(QStringLiteral("1.avi"));
    case Crafted::NotReadable:
        if (QString why = copy(QStringLiteral("1.avi")); !why.isEmpty())
            return why;
        return ::chmod(folder + "/1.avi", 0) == 0 ? QString() : QStringLiteral("chmod failed");
    }
    return QStringLiteral("unknown row");
}

void TestBadMedia::cleanupTestCase()
{
    QDir::setCurrent(previousDir_);
    // A name that is not UTF-8 cannot go through QDir's removal.
    const QByteArray folder
        = QFile::encodeName(dir_.filePath(QStringLiteral("crafted/"))) + folderOf(Crafted::FolderNotUtf8);
    ::unlink(folder + "/1.avi");
    ::rmdir(folder.constData());
}

QString TestBadMedia::failureOf(Bad bad) const
{
    switch (bad) {
    case Bad::Missing:
        return tk::mediatext::notFound;
    case Bad::Folder:
    case Bad::Pipe:        // never waited for: the open would block until a writer comes
    case Bad::LoopingLink: // there, but it leads to no file
        return tk::mediatext::notReadable;
    default:
        break;
    }
    // Without the module nothing decodes.
    if (mode_ == Mode::NoClipModule)
        return tk::mediatext::notDecodable;
    switch (bad) {
    case Bad::Empty:
    case Bad::CutInHeader:
    case Bad::CutAfterHeader:
    case Bad::Garbage:
    case Bad::Picture: // only the formats the game ships are read
        return tk::mediatext::notDecodable;
    case Bad::OtherKind: // sound only: it plays its length, heard or not
    default:
        return {};
    }
}

void TestBadMedia::kindRows()
{
    QTest::addColumn<int>("kind");
    for (const Kind &kind : kinds)
        QTest::newRow(kind.name) << int(kind.bad);
}

void TestBadMedia::aClipOpensOrFailsWithItsMessage_data()
{
    kindRows();
}

void TestBadMedia::aClipOpensOrFailsWithItsMessage()
{
    // A clip that cannot play fails its open at once with its message and
    // leaves no clip behind; one that opens plays to its end in the
    // rectangle, or without a picture when it has none.
    QFETCH(int, kind);
    const Bad bad = Bad(kind);
    QVERIFY(enter(bad));
    const QString failure = failureOf(bad);
    auto window = darkWindow({250, 250});
    const QRect rect(10, 10, 200, 200);
    tk::ClipModule &clips = clipModuleOf(module());
    tk::QtMediaFactory factory(clips);
    auto player = factory.create();
    player->setFileName(QStringLiteral("1.avi"));

    std::optional<QString> thrown;
    try {
        player->open();
    } catch (const tk::Failure &f) {
        thrown = f.message();
    }

    if (!failure.isEmpty()) {
        QVERIFY2(thrown, "the clip opened");
        QCOMPARE(*thrown, failure);
        QVERIFY(!player->isOpen());
        // The steps after a failed open find no clip: nothing shows, nothing plays.
        playIn(*player, *window, rect);
        player->stop();
        QVERIFY(window->findChildren<QWidget *>().isEmpty());
        return;
    }

    QVERIFY2(!thrown, qPrintable(QStringLiteral("open failed: ") + thrown.value_or(QString())));
    QVERIFY(player->isOpen());
    playIn(*player, *window, rect);
    if (hasPicture(bad)) {
        QTRY_VERIFY_WITH_TIMEOUT(anyPixelOtherThanGround(shot(*window), rect), kFrameWaitMs);
        if (bad != Bad::Intact) {
            // It comes to its early end and keeps its last picture.
            QTRY_VERIFY_WITH_TIMEOUT(standsStill(*window), kFrameWaitMs);
            const QImage last = shot(*window);
            QTest::qWait(600);
            QCOMPARE(shot(*window), last);
        }
    } else {
        // Sound only (2 s): the window gets no picture while it plays and after its end.
        QTest::qWait(2200);
        QVERIFY(window->findChildren<QWidget *>().isEmpty());
        QVERIFY(!anyPixelOtherThanGround(shot(*window), rect));
    }
    QElapsedTimer clock;
    clock.start();
    player->stop();
    player->play(); // again; from its end it rewinds
    player->stop();
    player.reset();
    QVERIFY2(clock.elapsed() < promptMs, "stopping or releasing the clip took long");
}

void TestBadMedia::aSoundPlaysOrIsSilenceInTime_data()
{
    kindRows();
}

void TestBadMedia::aSoundPlaysOrIsSilenceInTime()
{
    // Only a WAV with samples on a sound device takes time: the length of its
    // decoded samples and the wait's allowance. Anything else, and everything
    // without a device, returns at once; nothing ever fails.
    QFETCH(int, kind);
    const Bad bad = Bad(kind);
    QVERIFY(enter(bad));
    const qint64 length = lengthOf(bad);

    tk::ClipModule &clips = clipModuleOf(module());
    tk::QtSound sound(clips);
    QElapsedTimer clock;
    clock.start();
    sound.playSync(kGespenstSound);
    const qint64 ms = clock.elapsed();
    const qint64 decoded = decodedLengthMs(clips, kGespenstSound);
    QVERIFY2(qAbs(decoded - length) <= 5,
             qPrintable(QStringLiteral("decoded %1 ms of %2 ms").arg(decoded).arg(length)));
    if (!soundDevice_ || length < 0) {
        QVERIFY2(ms < promptMs, qPrintable(QStringLiteral("playSync took %1 ms").arg(ms)));
    } else {
        QVERIFY2(ms >= length && ms <= length + tk::QtSound::endAllowanceMs + promptMs,
                 qPrintable(QStringLiteral("playSync took %1 ms for %2 ms").arg(ms).arg(length)));
    }

    clock.restart();
    sound.playLoop(kGespenstSound);
    QVERIFY(clock.elapsed() < promptMs);
    QTest::qWait(300); // it loads, fails or plays meanwhile
    clock.restart();
    sound.stop();
    sound.playLoop(kGespenstSound);
    QVERIFY(clock.elapsed() < promptMs);
    sound.stop();

    // Whatever the kind left behind, a sound mended afterwards plays: the
    // private server plays it.
    QVERIFY(enter(Bad::Intact));
    const qint64 intact = lengthOf(Bad::Intact);
    QVERIFY2(qAbs(decodedLengthMs(clips, kGespenstSound) - intact) <= 5, "the mended sound does not decode");
    if (mode_ == Mode::SoundDevice)
        QTRY_COMPARE_WITH_TIMEOUT(server_->playing(), 0, 5000);
    sound.playLoop(kGespenstSound);
    if (mode_ == Mode::SoundDevice)
        QTRY_COMPARE_WITH_TIMEOUT(server_->playing(), 1, 5000);
    // The sound goes with a loop still running.
}

void TestBadMedia::aCraftedClipPlaysInTimeOrFailsAtOnce_data()
{
    QTest::addColumn<int>("crafted");
    QTest::addColumn<QString>("failure");        // with a sound device; empty: it plays
    QTest::addColumn<QString>("failureUnheard"); // without one
    QTest::addColumn<int>("lengthMs");           // where it ends in clip time; -1: not waited for
    // A clip time past a change in the sound, from where the picture still
    // moves and, with a device, the sound is still heard; -1: not looked at.
    QTest::addColumn<int>("liveAfterMs");
    // It shows its picture, and with a device its 2 s tone is heard.
    QTest::addColumn<bool>("pictureAndTone");
    const QString plays, notDecodable = tk::mediatext::notDecodable, tooLarge = tk::mediatext::tooLarge;
    const auto row
        = [](const char *name, Crafted crafted) -> QTestData & { return QTest::newRow(name) << int(crafted); };
    row("ten frames a second", Crafted::TenFramesASecond) << plays << plays << 3000 << -1 << false;
    row("picture and sound", Crafted::PictureAndSound) << plays << plays << 4000 << -1 << false;
    // Whether there is a device only the audio thread finds out: unheard, the
    // sound-only clip plays its length in silence, never a format error.
    row("sound only", Crafted::SoundOnly) << plays << plays << 2000 << -1 << false;
    row("sound shorter than picture", Crafted::SoundShorterThanPicture) << plays << plays << 8000 << -1 << false;
    row("one picture, then long sound", Crafted::OnePictureThenLongSound) << plays << plays << -1 << -1 << false;
    row("sound from 5.1 to mono (AC3)", Crafted::SoundFiveOneThenMono) << plays << plays << 6000 << 4000 << false;
    row("sound from stereo to mono (MP2)", Crafted::SoundStereoThenMono) << plays << plays << 6000 << 4000 << false;
    row("4096 x 4096 noise pictures", Crafted::LargestPictures) << plays << plays << 1600 << -1 << false;
    // Past the clip's memory budget: the picture fails at once with the box
    // that says so; the sound alone is given up, and the picture plays.
    row("16 reference frames of 4096 x 4096", Crafted::ManyReferenceFrames) << tooLarge << tooLarge << 0 << -1 << false;
    // Within the budget at 4:2:0 and 8 bits, past it at the stream's own format.
    row("1080p at 4:4:4 and 10 bits, 16 references", Crafted::DeepFormat) << tooLarge << tooLarge << 0 << -1 << false;
    // Its header declares what fits, and a new one midway 16 references of
    // 4096 x 4096 at 4:4:4 and 10 bits, each shown two frames late: the
    // decoder makes no frame past what the first allowed, the large pictures
    // are lost, and the clip ends with the small ones.
    row("320 x 240, then 4096 x 4096 frames of 100 MB", Crafted::PictureGrowingPastItsHeader)
        << plays << plays << 2000 << -1 << false;
    row("one 20 MB sound chunk", Crafted::OneHugeSoundChunk) << plays << plays << 2000 << -1 << false;
    row("one 52 MB sound chunk", Crafted::SoundChunkPastLargestPacket) << plays << plays << 2000 << -1 << false;
    row("sound claiming 0 Hz", Crafted::SoundWithoutRate) << plays << plays << 2000 << -1 << false;
    // The stream to drop is counted as FFmpeg counts: heard, its sound would
    // play 5.3 s at the lowest rate.
    row("sound claiming 0 Hz after empty stream lists", Crafted::EmptyListsBeforeSoundWithoutRate)
        << plays << plays << 2000 << -1 << false;
    row("7.1 float sound", Crafted::SevenOneFloatSound) << plays << plays << 6000 << 4000 << false;
    // Broken pictures here and there cost only themselves; a decoder that
    // fails a hundred times in a row gives up, and the clip ends with its
    // last good picture. Pictures the decoder holds back come out at the end.
    row("every other picture broken", Crafted::ScatteredBrokenPictures) << plays << plays << 6000 << -1 << false;
    row("120 pictures in a row broken", Crafted::BrokenRun) << plays << plays << 600 << -1 << false;
    row("B-frames", Crafted::BFrames) << plays << plays << 3000 << -1 << false;
    row("16000 x 16000 picture", Crafted::HugePicture) << tooLarge << tooLarge << 0 << -1 << false;
    // Its header hides the size: the decoder refuses a picture it cannot
    // read in its budget, and nothing is left to play.
    row("picture larger than its header", Crafted::PictureLargerThanItsHeader)
        << notDecodable << notDecodable << 0 << -1 << false;
    row("playlist naming a pipe", Crafted::PlaylistNamingAPipe) << notDecodable << notDecodable << 0 << -1 << false;
    row("playlist naming a clip", Crafted::PlaylistNamingAClip) << notDecodable << notDecodable << 0 << -1 << false;
    // Ordinary video of a family's camera or phone plays within the budget,
    // its decoder's frames counted from what the stream declares.
    row("H.264 High 1080p at 60 fps, 4 references", Crafted::H264High1080p60) << plays << plays << 2000 << -1 << true;
    row("HEVC 1080p", Crafted::Hevc1080p) << plays << plays << 2000 << -1 << true;
    row("VP9 1080p", Crafted::Vp91080p) << plays << plays << 2000 << -1 << true;
    row("Motion JPEG 1080p", Crafted::Mjpeg1080p) << plays << plays << 2000 << -1 << true;
    row("H.264 High 1440p, 4 references, PCM sound", Crafted::H264High1440p) << plays << plays << 2000 << -1 << true;
    row("H.264 High 2160p, 4 references", Crafted::H264High2160p) << plays << plays << 2000 << -1 << true;
    row("HEVC 2160p, 4 references", Crafted::Hevc2160p) << plays << plays << 2000 << -1 << true;
    row("HEVC 1080p at 10 bits", Crafted::Hevc1080p10Bits) << plays << plays << 2000 << -1 << true;
    // No picture comes of its packets: the clip fails, though its sound plays.
    row("HEVC without its tag (raw pictures)", Crafted::HevcWithoutTag)
        << notDecodable << notDecodable << 0 << -1 << false;
    row("folder name not UTF-8", Crafted::FolderNotUtf8) << plays << plays << 4000 << -1 << false;
    row("not readable", Crafted::NotReadable)
        << tk::mediatext::notReadable << tk::mediatext::notReadable << 0 << -1 << false;
}

void TestBadMedia::aCraftedClipPlaysInTimeOrFailsAtOnce()
{
    // A crafted clip fails at once with its text, or plays in bounded memory
    // and ends where its pictures and sound end, in the clip's own time. A
    // stop pauses its sound, and play goes on with it.
    QFETCH(int, crafted);
    QFETCH(QString, failure);
    QFETCH(QString, failureUnheard);
    QFETCH(int, lengthMs);
    QFETCH(int, liveAfterMs);
    QFETCH(bool, pictureAndTone);
    // 48,000 packets a second are more than a sanitized build reads in real
    // time: there the clip only has to play and stop in time.
    if ((addressSanitizer || threadSanitizer) && Crafted(crafted) == Crafted::SevenOneFloatSound)
        lengthMs = liveAfterMs = -1;
    if (mode_ == Mode::NoClipModule)
        failure = failureUnheard = Crafted(crafted) == Crafted::NotReadable ? failure : tk::mediatext::notDecodable;
    if (!soundDevice_)
        failure = failureUnheard;
    QByteArray folder;
    const QString why = craft(Crafted(crafted), folder);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(::chdir(folder.constData()), 0);
    const auto back = qScopeGuard([&] { QDir::setCurrent(previousDir_); });
    auto window = darkWindow({250, 250});
    tk::ClipModule &clips = clipModuleOf(module());
    if (mode_ == Mode::NoClipModule) {
        // The game's player tells why without the module.
        tk::QtMediaPlayer player(clips);
        player.setFileName(QStringLiteral("1.avi"));
        const AsAnyUser user;
        std::optional<QString> thrown;
        try {
            player.open();
        } catch (const tk::Failure &f) {
            thrown = f.message();
        }
        QVERIFY2(thrown, "the clip opened");
        QCOMPARE(*thrown, failure);
        return;
    }
    const clip::watch::Functions watch = clipWatchOf(module());
    QVERIFY(watch.state && watch.ask && watch.held);
    QVERIFY(clips.module());
    std::unique_ptr<tk::clip::Player> player = clips.module()->createPlayer();
    const auto expected = [&] {
        if (failure == tk::mediatext::notReadable)
            return tk::clip::OpenResult::NotReadable;
        if (failure == tk::mediatext::tooLarge)
            return tk::clip::OpenResult::TooLarge;
        return failure.isEmpty() ? tk::clip::OpenResult::Opened : tk::clip::OpenResult::NotDecodable;
    }();
    // What the server plays from the open on, to hear the sound past its
    // change; the recorder's stream is up first.
    Child recorder;
    const QString recording = dir_.filePath(QStringLiteral("heard.raw"));
    const bool listen = mode_ == Mode::SoundDevice && (liveAfterMs > 0 || pictureAndTone);
    if (listen) {
        QVERIFY(server_->record(recorder, recording));
        QTest::qWait(1000);
    }

    QVERIFY(resetPeak());
    const qint64 before = peakKiB();
    tk::clip::OpenResult result = tk::clip::OpenResult::NoAnswer;
    QElapsedTimer clock;
    clock.start();
    {
        const AsAnyUser user;
        result = player->open("1.avi");
    }
    const qint64 openMs = clock.elapsed();
    if (expected != tk::clip::OpenResult::Opened) {
        QCOMPARE(result, expected);
        QVERIFY2(openMs < promptMs, qPrintable(QStringLiteral("failing took %1 ms").arg(openMs)));
        QVERIFY(!player->isOpen());
    } else {
        QCOMPARE(result, tk::clip::OpenResult::Opened);
        const HeldWatch held(watch, *player);
        const QRect rect(10, 10, 200, 200);
        player->setDisplay(window.get());
        player->setDisplayRect(rect);
        player->play();
        // A stop while the decoding thread works ahead (the first pictures)
        // returns at once, and play goes on from there. A clip whose tone is
        // listened to plays through first, whole: its stop comes as it plays
        // again from its start.
        qint64 stopMs = -1;
        const auto stopsAtOnce = [&] {
            QTRY_VERIFY_WITH_TIMEOUT(watch.state(*player).positionUs >= 100'000, kFrameWaitMs);
            clock.restart();
            player->stop();
            stopMs = clock.elapsed();
            QVERIFY2(stopMs < stopPromptMs, qPrintable(QStringLiteral("stop took %1 ms").arg(stopMs)));
            player->play();
        };
        if (!pictureAndTone) {
            stopsAtOnce();
            if (QTest::currentTestFailed())
                return;
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(anyPixelOtherThanGround(shot(*window), rect), kFrameWaitMs);
        }
        // Meanwhile the GUI thread is free for events: decoding, conversion
        // and scaling happen elsewhere, and each of the player's wakes is
        // short.
        const qint64 slowestMs = slowestAnswerMs(1500);
        QVERIFY2(slowestMs < answerMs,
                 qPrintable(QStringLiteral("a posted event waited %1 ms while the clip played").arg(slowestMs)));
        const clip::watch::PlayerState playing = watch.state(*player);
        QVERIFY(playing.playing || playing.ended);
        // The server plays the clip's sound well before its end: it stops
        // with the picture and goes on with it.
        if (mode_ == Mode::SoundDevice && playing.playing && server_->playing() == 1
            && (lengthMs < 0 || playing.positionUs < (lengthMs - 1000) * qint64(1000))) {
            player->stop();
            QTRY_COMPARE_WITH_TIMEOUT(server_->playing(), 0, 3000);
            QTest::qWait(400);
            QCOMPARE(server_->playing(), 0);
            player->play();
            QTRY_COMPARE_WITH_TIMEOUT(server_->playing(), 1, 3000);
        }
        if (liveAfterMs > 0) {
            QTRY_VERIFY_WITH_TIMEOUT(watch.state(*player).positionUs >= liveAfterMs * qint64(1000), 10 * liveAfterMs);
            QTRY_VERIFY_WITH_TIMEOUT(moves(*window, rect), kFrameWaitMs);
            if (listen) {
                // Still heard past the change: the server plays what it is
                // given up to a second late, so its last second of output is
                // sound from past the change.
                QTRY_VERIFY_WITH_TIMEOUT(watch.state(*player).positionUs >= (liveAfterMs + 1500) * qint64(1000),
                                         10 * liveAfterMs);
                recorder.end();
                const qint64 loudMs = loudMsOf(readFile(recording), 1000);
                QVERIFY2(loudMs >= 200,
                         qPrintable(QStringLiteral("%1 ms of the sound heard in the last second at %2 ms")
                                        .arg(loudMs)
                                        .arg(liveAfterMs + 1500)));
            }
        }
        if (lengthMs > 0) {
            // It ends where its longer stream ends, however long the machine takes.
            QTRY_VERIFY_WITH_TIMEOUT(watch.state(*player).ended, 10 * lengthMs);
            const qint64 endMs = watch.state(*player).positionUs / 1000;
            QVERIFY2(endMs >= lengthMs - 100 && endMs <= lengthMs + 100,
                     qPrintable(QStringLiteral("it ended at %1 ms of %2 ms").arg(endMs).arg(lengthMs)));
            // The pictures the decoder gives out last are shown too.
            if (Crafted(crafted) == Crafted::BFrames) {
                const QRgb last = shot(*window).pixel(rect.center());
                QVERIFY2(qBlue(last) > 150 && qRed(last) < 80, qPrintable(QString::number(last, 16)));
            }
        }
        if (listen && pictureAndTone) {
            // The tone is heard; the server plays what it is given up to a
            // second late, and a late start skips sound to keep up with the
            // picture, so some of its 2 s may go.
            QTest::qWait(1500);
            recorder.end();
            const qint64 loudMs = loudMsOf(readFile(recording), 60'000);
            qInfo("%lld ms of the 2 s tone heard", loudMs);
            QVERIFY2(loudMs >= 500, qPrintable(QStringLiteral("%1 ms of the 2 s tone heard").arg(loudMs)));
        }
        if (pictureAndTone) {
            // From its end it plays again from its start.
            stopsAtOnce();
            if (QTest::currentTestFailed())
                return;
        }
        player->stop();
        // A stopped clip keeps nothing of its file and decoders.
        QVERIFY(!watch.state(*player).loaded);
        const clip::watch::Held most = held.most();
        qInfo("open %lld ms, stop %lld ms, slowest answer %lld ms, held at most %lld KiB (%d answers)", openMs, stopMs,
              slowestMs, most.bytes / 1024, held.answers());
        QVERIFY2(held.answers() >= 3, qPrintable(QStringLiteral("%1 answers").arg(held.answers())));
        QVERIFY2(most.bytes < 4 * 1024 * 1024,
                 qPrintable(QStringLiteral("%1 bytes held for the clip").arg(most.bytes)));
        // Decoded sound is kept only ahead of what is heard: sound that was
        // played or skipped (no device: all of it) goes, so the queue never
        // holds more than its most (3 s of 48 kHz stereo) and a little.
        constexpr qint64 mostSoundBytes = 3 * 48000 * 4 + 64 * 1024;
        QVERIFY2(most.soundBytes <= mostSoundBytes,
                 qPrintable(QStringLiteral("%1 bytes of sound held").arg(most.soundBytes)));
    }
    player.reset();
    // Nothing ever took more than the clip's budget. AddressSanitizer keeps
    // freed memory in its quarantine (256 MiB) to catch late uses, and the
    // peak counts it: at 1080p and more, what the clip freed on the way soon
    // outweighs what it ever held at once.
    const qint64 grown = peakKiB() - before;
    qInfo("the peak of memory grew by %lld KiB", grown);
    if (!addressSanitizer || !largePictures(Crafted(crafted)))
        QVERIFY2(grown < clip::budget::clipBytes / 1024,
                 qPrintable(QStringLiteral("the peak of memory grew by %1 KiB").arg(grown)));
}

void TestBadMedia::whatRunsWhileAClipOpensIsSafe_data()
{
    QTest::addColumn<QString>("meanwhile");
    for (const char *meanwhile : {"nothing", "the player goes", "the player closes", "the player opens another clip"})
        QTest::newRow(meanwhile) << QString::fromLatin1(meanwhile);
}

void TestBadMedia::whatRunsWhileAClipOpensIsSafe()
{
    // Opening the 4096 x 4096 clip decodes its first picture, which takes a
    // while, on the decoding thread: the GUI thread handles its events
    // meanwhile, and whatever they do to the player is safe. An open cut
    // short by a close, another open or the player's end had no answer, and
    // the player goes on with what came after.
    if (mode_ == Mode::NoClipModule)
        QSKIP("nothing opens without the clip module");
    QFETCH(QString, meanwhile);
    tk::clip::Module *clips = clipModuleOf(module()).module();
    QVERIFY(clips);
    std::unique_ptr<tk::clip::Player> player = clips->createPlayer();
    tk::clip::Player *const opening = player.get();
    QByteArray heavy;
    const QString why = craft(Crafted::LargestPictures, heavy);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    heavy += "/1.avi";
    const QByteArray other = QFile::encodeName(mediaFile(QStringLiteral("1.avi")));

    bool ranWhileOpening = false;
    std::optional<tk::clip::OpenResult> otherResult;
    QTimer::singleShot(0, [&] {
        ranWhileOpening = true;
        if (meanwhile == "the player goes")
            player.reset();
        else if (meanwhile == "the player closes")
            player->close();
        else if (meanwhile == "the player opens another clip")
            otherResult = player->open(other);
    });
    const tk::clip::OpenResult result = opening->open(heavy);
    QVERIFY2(ranWhileOpening, "the GUI thread handled no event while the clip opened");
    if (meanwhile == "nothing") {
        QCOMPARE(result, tk::clip::OpenResult::Opened);
    } else {
        QCOMPARE(result, tk::clip::OpenResult::NoAnswer);
        if (!player)
            return; // and nothing of it is touched after its end
        if (otherResult)
            QCOMPARE(*otherResult, tk::clip::OpenResult::Opened);
        else
            QCOMPARE(player->open(other), tk::clip::OpenResult::Opened);
    }
    QVERIFY(player->isOpen());
    auto window = darkWindow({250, 250});
    const QRect rect(10, 10, 200, 200);
    player->setDisplay(window.get());
    player->setDisplayRect(rect);
    player->play();
    QTRY_VERIFY_WITH_TIMEOUT(anyPixelOtherThanGround(shot(*window), rect), kFrameWaitMs);
}

void TestBadMedia::theGamePlaysToItsEnd_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("win");
    for (const Kind &kind : kinds)
        for (bool win : {true, false})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(kind.name, win ? "won" : "lost")))
                << int(kind.bad) << win;
}

void TestBadMedia::theGamePlaysToItsEnd()
{
    // The ghost comes and goes, both levels are skipped by their passwords,
    // level 3 is won or lost. Each clip window that cannot play its clip shows
    // exactly its error box and no picture, and the game goes on to its end.
    QFETCH(int, kind);
    QFETCH(bool, win);
    const Bad bad = Bad(kind);
    QVERIFY(enter(bad));
    const QString failure = failureOf(bad);
    const QString errorBox = failure.isEmpty() ? QString() : QStringLiteral("Die Velk!: ") + failure + u'.';
    const bool picture = failure.isEmpty() && hasPicture(bad);

    auto play = std::make_unique<Play>(module());
    Play &p = *play;
    const Forms w = formsOf(p.game);

    // The ghost's picture on the settings window plays the sound once (on
    // one of the two ways only: a sound that plays takes its time).
    QStringList sounds;
    if (win) {
        QTest::mouseClick(w.Form1->Image1, Qt::LeftButton);
        sounds << QStringLiteral("sync 2.wav");
        QCOMPARE(p.sound.log(), sounds);
    }
    w.Form1->BitBtn1->click();
    QCOMPARE(p.visible(), QStringList{"Form2"});

    // A ghost at the first roll, with its looping sound; Timer2 ends it.
    p.random.queued = {0};
    p.advance(10000);
    QVERIFY(w.Form2->Image2->isVisible());
    p.random.queued = {399};
    p.advance(10000);
    QVERIFY(!w.Form2->Image2->isVisible());
    QCOMPARE(p.sound.log(), sounds << QStringLiteral("loop 2.wav") << QStringLiteral("stop"));

    // Level 1 by its password: the first clip window, raised again by Go
    // without a second open.
    p.passLevel(1);
    p.advance(200);
    QCOMPARE(p.visible(), QStringList{"Form3"});
    QCOMPARE(p.dialogs.newErrors(), errorBox);
    QCOMPARE(hasPictureIn(w.Form3, {10, 10, 200, 200}), picture);
    p.advance(1000);
    QCOMPARE(p.media.openings.size(), size_t(1));

    w.Form3->SpeedButton1->click();
    QCOMPARE(p.visible(), QStringList{"Form4"});

    // Level 2 by its password: the second clip window.
    p.passLevel(2);
    p.advance(100);
    QCOMPARE(p.visible(), QStringList{"Form5"});
    QCOMPARE(p.dialogs.newErrors(), errorBox);
    QCOMPARE(hasPictureIn(w.Form5, {10, 10, 200, 200}), picture);
    w.Form5->SpeedButton1->click();
    QCOMPARE(p.visible(), QStringList{"Form6"});

    if (win) {
        p.answerRightUntil(3, kGewonnen);
        QVERIFY(p.dialogs.texts().contains(kGewonnen));
        p.advance(2);
        QCOMPARE(p.visible(), (QStringList{"Form6", "Form7"}));
        QCOMPARE(p.dialogs.newErrors(), errorBox);
        QCOMPARE(hasPictureIn(w.Form7, {10, 10, 330, 250}), picture);
        w.Form7->SpeedButton1->click();
    } else {
        p.advance(10 * 60 * 1000);
        QCOMPARE(p.dialogs.texts().count(kVerloren), 1);
        QCOMPARE(p.visible(), (QStringList{"Form6", "Form8"}));
        QCOMPARE(p.dialogs.newErrors(), errorBox);
        QCOMPARE(hasPictureIn(w.Form8, {10, 10, 320, 240}), picture);
        w.Form8->SpeedButton1->click();
        QCOMPARE(p.visible(), QStringList{"Form6"});
        QVERIFY(!p.process.ended);
        Play::closeBox(w.Form6);
    }
    QVERIFY(p.process.ended);
    QCOMPARE(p.dialogs.newErrors(), QString());

    // Each clip of the way was opened once and gave the kind's result.
    QStringList opened;
    for (const Opening &opening : p.media.openings) {
        opened << opening.name;
        QCOMPARE(opening.failure, failure);
    }
    QCOMPARE(opened, (QStringList{"1.avi", "3.avi", win ? "5.avi" : "4.avi"}));

    // The sound took time only where it could play.
    const qint64 length = lengthOf(bad);
    for (const SoundCall &call : p.sound.calls) {
        const qint64 limit = call.what.startsWith(QStringLiteral("sync")) && soundDevice_ && length >= 0
            ? length + tk::QtSound::endAllowanceMs + promptMs
            : promptMs;
        QVERIFY2(call.ms < limit, qPrintable(QStringLiteral("%1 took %2 ms").arg(call.what).arg(call.ms)));
    }

    // The process end stops what plays, then the windows go with their players.
    QElapsedTimer clock;
    clock.start();
    p.game.release();
    play.reset();
    QVERIFY2(clock.elapsed() < 2000, "the shutdown took long");
}

void TestBadMedia::soundTroubleCostsOnlySound_data()
{
    QTest::addColumn<int>("trouble");
    QTest::newRow("server hangs as clip 1 starts") << int(Trouble::HangsAtClip);
    // Clip 1's sound is the game's first: the audio thread meets the hanging
    // server while it first asks for the devices.
    QTest::newRow("server hangs at the first sound") << int(Trouble::HangsAtFirstSound);
    QTest::newRow("server hangs as clip 1 starts, answers mid-clip") << int(Trouble::ResumedMidClip);
    QTest::newRow("server hangs before the game") << int(Trouble::HangsBeforeGame);
    QTest::newRow("server restarted between clips") << int(Trouble::Restarted);
    QTest::newRow("server hangs as clip 1 starts, killed and started again") << int(Trouble::HungThenRestarted);
    QTest::newRow("server killed during clip 1, started again 10 s later") << int(Trouble::RestartedLate);
    QTest::newRow("clip sound at 10 Hz") << int(Trouble::SlowClip);
    QTest::newRow("2.wav at 10 Hz") << int(Trouble::SlowWav);
    QTest::newRow("2.wav with byte rate 1") << int(Trouble::ByteRateOne);
    QTest::newRow("stop pauses the clip's sound") << int(Trouble::StopPauses);
}

void TestBadMedia::soundTroubleCostsOnlySound()
{
    // Whatever the sound server or the sound files do, the game answers at
    // once, the clip's picture moves, and the ghost's sound blocks input at
    // most for the length of its samples; a server that comes back is used
    // again, and a clip stopped by its eject stops its sound.
    QFETCH(int, trouble);
    const auto t = Trouble(trouble);
    const bool needsServer = t == Trouble::HangsAtClip || t == Trouble::HangsAtFirstSound
        || t == Trouble::ResumedMidClip || t == Trouble::HangsBeforeGame || t == Trouble::Restarted
        || t == Trouble::HungThenRestarted || t == Trouble::RestartedLate || t == Trouble::StopPauses;
    // After these the next sounds are heard on a new server.
    const bool newServer = t == Trouble::Restarted || t == Trouble::HungThenRestarted || t == Trouble::RestartedLate;
    if (needsServer && mode_ != Mode::SoundDevice)
        QSKIP("only with the private sound server");
    if (t == Trouble::HangsAtFirstSound && !firstSoundRun)
        QSKIP("only as the first sound of its process: test_bad_media first-sound");
    if (mode_ == Mode::NoClipModule)
        QSKIP("nothing plays without the clip module");

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const QString &file : clips + QStringList{kGespenstSound})
        QVERIFY(QFile::copy(mediaFile(file), folder.filePath(file)));
    QByteArray wav = readFile(folder.filePath(kGespenstSound));
    if (t == Trouble::SlowWav) {
        putLe32(wav, 24, 10); // samples per second
        putLe32(wav, 28, 20); // bytes per second
    } else if (t == Trouble::ByteRateOne) {
        putLe32(wav, 28, 1);
    }
    QVERIFY(writeFile(folder.filePath(kGespenstSound), wav));
    if (t == Trouble::SlowClip) {
        const QByteArray slow = slowSoundClip(readFile(folder.filePath(QStringLiteral("1.avi"))));
        QVERIFY(!slow.isEmpty());
        QVERIFY(writeFile(folder.filePath(QStringLiteral("1.avi")), slow));
    }
    QVERIFY(QDir::setCurrent(folder.path()));
    struct Resume {
        SoundServer *server;
        ~Resume() { server->resume(); }
    } resume{server_};

    // A fresh server for each row, so that what it plays is this row's alone.
    if (needsServer) {
        const QString why = server_->restart();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    if (t == Trouble::HangsBeforeGame)
        server_->pause();
    auto play = std::make_unique<Play>(module());
    Play &p = *play;
    const Forms w = formsOf(p.game);
    const QRect rect(10, 10, 200, 200);
    auto answers = [&] {
        // A posted event runs well within a generous bound: the GUI thread is free.
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ran, 2000);
    };

    QElapsedTimer clock;
    clock.start();
    if (t != Trouble::HangsAtFirstSound) {
        // The ghost on the settings window: the sound's decoded length at most
        // (2 s, whatever the header says), nothing for a sound too slow to hear.
        QTest::mouseClick(w.Form1->Image1, Qt::LeftButton);
        const qint64 ghostMs = clock.elapsed();
        const qint64 length = t == Trouble::SlowWav ? -1 : 2000;
        const qint64 decoded = decodedLengthMs(clipModuleOf(module()), kGespenstSound);
        QVERIFY2(qAbs(decoded - length) <= 5, qPrintable(QString::number(decoded)));
        QVERIFY2(ghostMs < qMax<qint64>(0, length) + tk::QtSound::endAllowanceMs + promptMs,
                 qPrintable(QStringLiteral("the ghost took %1 ms").arg(ghostMs)));
        if (soundDevice_ && length > 0 && t != Trouble::HangsBeforeGame)
            QVERIFY2(ghostMs >= length, qPrintable(QStringLiteral("the ghost took %1 ms").arg(ghostMs)));

        // A sound played to its end gives its stream on the server back.
        if (newServer || t == Trouble::StopPauses)
            QTRY_COMPARE_WITH_TIMEOUT(server_->playing(), 0, 3000);

        w.Form1->BitBtn1->click();
        p.random.queued = {0};
        clock.restart();
        p.advance(10000); // the ghost comes with its loop, which never waits
        QVERIFY(w.Form2->Image2->isVisible());
        QVERIFY2(clock.elapsed() < promptMs, "the ghost's loop took long");
        p.random.queued = {399};
        p.advance(10000);
    } else {
        w.Form1->BitBtn1->click();
        p.random.queued = {399}; // no ghost: nothing sounds before the clip
        p.advance(10000);
    }

    const bool hangsAtClip = t == Trouble::HangsAtClip || t == Trouble::HangsAtFirstSound
        || t == Trouble::ResumedMidClip || t == Trouble::HungThenRestarted;
    if (hangsAtClip)
        server_->pause();
    p.passLevel(1);
    clock.restart();
    p.advance(200);
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QStringLiteral("clip 1 took %1 ms to start").arg(clock.elapsed())));
    QCOMPARE(p.visible(), QStringList{"Form3"});
    QCOMPARE(p.dialogs.newErrors(), QString());
    answers();
    QTRY_VERIFY_WITH_TIMEOUT(moves(*w.Form3, rect), kFrameWaitMs);
    answers();
    if (t == Trouble::HangsAtClip || t == Trouble::HangsAtFirstSound || t == Trouble::HungThenRestarted) {
        // The picture runs on its own clock to the clip's end (4 s), not just
        // for the first second.
        for (int i = 0; i < 5; ++i)
            QVERIFY2(moves(*w.Form3, rect),
                     qPrintable(QStringLiteral("the picture stood still at %1 ms").arg(clock.elapsed())));
    }
    if (t == Trouble::ResumedMidClip) {
        // The server answers again: the sound joins the picture, which goes
        // on.
        server_->resume();
        QTRY_COMPARE_WITH_TIMEOUT(server_->playing(), 1, 3000);
        QVERIFY(moves(*w.Form3, rect));
    }
    if (t == Trouble::StopPauses || t == Trouble::Restarted || t == Trouble::RestartedLate)
        QTRY_COMPARE_WITH_TIMEOUT(server_->playing(), 1, kFrameWaitMs);
    if (t == Trouble::Restarted || t == Trouble::HungThenRestarted) {
        // Killed while it hangs, the server answers nothing more.
        const QString why = server_->restart();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    if (t == Trouble::RestartedLate) {
        // Gone while the clip plays: the picture goes on to its end, and the
        // server comes back long after the sound has given it up.
        QElapsedTimer gone;
        gone.start();
        server_->kill();
        QVERIFY(moves(*w.Form3, rect));
        QTest::qWait(int(qMax<qint64>(0, 10000 - gone.elapsed())));
        const QString why = server_->restart();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    clock.restart();
    w.Form3->SpeedButton1->click(); // the eject: clip 1 stops, level 2 shows
    QVERIFY2(clock.elapsed() < promptMs, "the eject took long");
    QCOMPARE(p.visible(), QStringList{"Form4"});
    if (t == Trouble::StopPauses) {
        // Its sound is paused or gone, not playing on into level 2.
        QTRY_COMPARE_WITH_TIMEOUT(server_->playing(), 0, 5000);
    }
    server_->resume();

    // The next clip; after a restart it has sound on the new server.
    p.passLevel(2);
    p.advance(100);
    QCOMPARE(p.visible(), QStringList{"Form5"});
    QTRY_VERIFY_WITH_TIMEOUT(moves(*w.Form5, rect), kFrameWaitMs);
    if (newServer) {
        QTRY_COMPARE_WITH_TIMEOUT(server_->playing(), 1, kFrameWaitMs);
        // And so has the next ghost sound.
        w.Form5->SpeedButton1->click();
        QTRY_COMPARE_WITH_TIMEOUT(server_->playing(), 0, kFrameWaitMs);
        p.sound.playLoop(kGespenstSound);
        QTRY_COMPARE_WITH_TIMEOUT(server_->playing(), 1, kFrameWaitMs);
        p.sound.stop();
    }
    QCOMPARE(p.dialogs.newErrors(), QString());
    p.game.release();
    play.reset();
    QDir::setCurrent(previousDir_);
}

void TestBadMedia::aShortSoundIsHeardWhole_data()
{
    QTest::addColumn<int>("ms");
    QTest::newRow("50 ms") << 50;
    QTest::newRow("200 ms") << 200;
    QTest::newRow("600 ms") << 600;
}

void TestBadMedia::aShortSoundIsHeardWhole()
{
    // The ghost's sound is heard from its first sample to its last, however
    // short: none of it is lost while the server starts the stream, nor when
    // the stream is given back.
    QFETCH(int, ms);
    if (mode_ != Mode::SoundDevice)
        QSKIP("only with the private sound server, whose output is recorded");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString why = ffmpeg({"-f", "lavfi", "-i",
                                QStringLiteral("sine=frequency=440:sample_rate=22050:duration=%1").arg(ms / 1000.0),
                                "-af", "volume=0.5", "-c:a", "pcm_s16le"},
                               folder.filePath(kGespenstSound));
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QVERIFY(QDir::setCurrent(folder.path()));
    tk::ClipModule &clips = clipModuleOf(module());
    tk::QtSound sound(clips);
    for (int time = 0; time < 3; ++time) {
        Child recorder;
        const QString recording = folder.filePath(QStringLiteral("heard.raw"));
        QVERIFY(server_->record(recorder, recording));
        QTest::qWait(1000); // the recorder's stream is up
        sound.playSync(kGespenstSound);
        QTest::qWait(1000); // the sound's stream drains
        recorder.end();
        const QByteArray heard = readFile(recording);
        std::vector<int> samples;
        for (qsizetype at = 0; at + 1 < heard.size(); at += 2)
            samples.push_back(qAbs(qFromLittleEndian<qint16>(heard.constData() + at)));
        const int peak = samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
        // From the first loud sample to the last; the server scales the
        // volume, and the sine is loud but near its crossings. Waking the
        // server's idle output costs its first moment, as for any program.
        const auto loud = [&](int sample) { return sample > qMax(peak / 8, 50); };
        const auto first = std::find_if(samples.begin(), samples.end(), loud);
        const auto last = std::find_if(samples.rbegin(), samples.rend(), loud);
        const qint64 heardMs = first == samples.end() ? 0 : (samples.rend() - last - (first - samples.begin())) / 48;
        QVERIFY2(heardMs >= ms - 40 && heardMs <= ms + 40,
                 qPrintable(QStringLiteral("time %1: %2 ms of %3 ms heard (%4 ms recorded)")
                                .arg(time)
                                .arg(heardMs)
                                .arg(ms)
                                .arg(samples.size() / 48)));
    }
    QDir::setCurrent(previousDir_);
}

void TestBadMedia::quittingAfterAHungServerIsPrompt_data()
{
    QTest::addColumn<bool>("startedAgain");
    QTest::newRow("killed") << false;
    QTest::newRow("killed and started again") << true;
}

void TestBadMedia::quittingAfterAHungServerIsPrompt()
{
    // A server that hangs as a sound starts, for longer than any wait on it
    // may take, and is then killed holds no thread of the module: the next
    // sound is heard on a server started again, and the module ends at once
    // with every thread of its sound joined. Such a server once held the
    // audio thread inside the server's library for good; the module left it
    // there, and it took the process down when it woke.
    QFETCH(bool, startedAgain);
    if (mode_ != Mode::SoundDevice)
        QSKIP("only with the private sound server, which this hangs and kills");
    QVERIFY(enter(Bad::Intact));
    QString why = server_->restart();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const int before = soundThreads(); // those of the module the other tests share
    auto clips = std::make_unique<tk::ClipModule>(module());
    auto sound = std::make_unique<tk::QtSound>(*clips);
    sound->playLoop(kGespenstSound);
    QTRY_COMPARE_WITH_TIMEOUT(server_->playing(), 1, kFrameWaitMs);
    sound->stop();
    QTRY_COMPARE_WITH_TIMEOUT(server_->playing(), 0, kFrameWaitMs);
    QVERIFY(soundThreads() > before);

    server_->pause();
    sound->playLoop(kGespenstSound);
    QTest::qWait(5000);
    server_->kill();
    if (startedAgain) {
        why = server_->restart();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        sound->playLoop(kGespenstSound);
        QTRY_COMPARE_WITH_TIMEOUT(server_->playing(), 1, kFrameWaitMs);
    }

    // Expected within milliseconds: nothing of the module waits on a server.
    QElapsedTimer clock;
    clock.start();
    sound.reset();
    clips.reset();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QStringLiteral("the module took %1 ms to end").arg(clock.elapsed())));
    // A thread joined may linger in the process's list for a moment; one
    // left held stays.
    QTRY_COMPARE_WITH_TIMEOUT(soundThreads(), before, 1000);
    QDir::setCurrent(previousDir_);
}

void TestBadMedia::theGhostsSoundIsHeardAsAsked_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<int>("fewest"); // bursts heard
    QTest::addColumn<int>("most");
    QTest::newRow("a loop goes on from its start") << "loop" << 5 << 6;
    QTest::newRow("once") << "sync" << 1 << 1;
    // A loop is ended 2 s after the server took it up, and listened to for
    // 3 s after: ended at once it is heard 3 times or so, ended a second
    // late (a loaded machine) 5 times, and never ended 7 times or more.
    QTest::newRow("a loop ended by a sound once") << "loop, then sync" << 1 << 5;
    QTest::newRow("stop silences a loop") << "loop, then stop" << 1 << 5;
    QTest::newRow("stopped while it decodes") << "stop at once" << 0 << 0;
    QTest::newRow("a missing sound while it decodes") << "missing at once" << 0 << 0;
    QTest::newRow("the sound goes while it decodes") << "gone at once" << 0 << 0;
}

void TestBadMedia::theGhostsSoundIsHeardAsAsked()
{
    // The ghost's sound as the server plays it: a 600 ms sound whose first
    // 150 ms are loud, so that each time it starts over shows as a burst. A
    // loop starts over from its first sample, again and again, until stopped;
    // a sound asked once is heard once; a sound stopped or replaced before
    // its decode ends is never heard.
    QFETCH(QString, asked);
    QFETCH(int, fewest);
    QFETCH(int, most);
    if (mode_ != Mode::SoundDevice)
        QSKIP("only with the private sound server, whose output is recorded");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    constexpr int rate = 22050;
    QByteArray samples;
    for (int i = 0; i < rate * 6 / 10; ++i)
        samples += le16(quint16(qint16(i < rate * 15 / 100 ? 16000 * std::sin(i * 2 * M_PI * 440 / rate) : 0)));
    const QByteArray fmt = le16(1) + le16(1) + le32(rate) + le32(rate * 2) + le16(2) + le16(16);
    QVERIFY(writeFile(folder.filePath(kGespenstSound),
                      chunk("RIFF", "WAVE" + chunk("fmt ", fmt) + chunk("data", samples))));
    QVERIFY(QDir::setCurrent(folder.path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(previousDir_); });
    tk::ClipModule &clips = clipModuleOf(module());
    auto sound = std::make_unique<tk::QtSound>(clips);
    QTRY_COMPARE_WITH_TIMEOUT(server_->playing(), 0, 5000); // nothing else on the server
    Child recorder;
    const QString recording = folder.filePath(QStringLiteral("heard.raw"));
    QVERIFY(server_->record(recorder, recording));
    QTest::qWait(1000); // the recorder's stream is up

    if (asked == "sync") {
        sound->playSync(kGespenstSound);
    } else if (asked.startsWith("loop")) {
        sound->playLoop(kGespenstSound);
        QTRY_COMPARE_WITH_TIMEOUT(server_->playing(), 1, 5000);
        // The server plays what it is given about 0.8 s later, and a stop
        // drops what it has not played yet.
        QTest::qWait(asked == "loop" ? 3300 : 2000);
        if (asked == "loop, then sync")
            sound->playSync(QStringLiteral("fehlt.wav"));
        else
            sound->stop();
    } else {
        sound->playLoop(kGespenstSound);
        if (asked == "stop at once")
            sound->stop();
        else if (asked == "missing at once")
            sound->playLoop(QStringLiteral("fehlt.wav"));
        else
            sound.reset();
    }
    // What would still come has come; after a loop's end, long enough for
    // one that goes on to show as one.
    QTest::qWait(asked.startsWith("loop, then") ? 3000 : 1500);
    recorder.end();
    const std::vector<std::pair<qint64, qint64>> bursts = burstsOf(readFile(recording));
    QStringList heard;
    for (const auto &[at, ms] : bursts)
        heard << QStringLiteral("%1+%2").arg(at).arg(ms);
    const QByteArray told = heard.join(u' ').toLatin1();
    QVERIFY2(int(bursts.size()) >= fewest && int(bursts.size()) <= most, told.constData());
    // Each start is the sound's start, 600 ms after the one before; a stop
    // may cut the last short, and the server's idle output may cost the
    // first its first moment.
    for (size_t i = 1; i < bursts.size(); ++i) {
        QVERIFY2(qAbs(bursts[i].first - bursts[i - 1].first - 600) <= 30, told.constData());
        if (i + 1 < bursts.size())
            QVERIFY2(qAbs(bursts[i].second - 150) <= 30, told.constData());
    }
    if (bursts.size() > 1 || asked == "sync")
        QVERIFY2(bursts[0].second >= 100 && bursts[0].second <= 180, told.constData());
}

void TestBadMedia::aClipGoesOnWithItsSoundWhereItStood_data()
{
    QTest::addColumn<bool>("picture");
    QTest::newRow("picture and sound") << true;
    QTest::newRow("sound only") << false;
}

void TestBadMedia::aClipGoesOnWithItsSoundWhereItStood()
{
    // A clip that beeps for 100 ms at each whole second of its 4 s, stopped
    // just after the beep at 1 s and played again, goes on from where it
    // stood with its sound lined up: the beeps at 2 s and 3 s are heard,
    // nothing from before them again, none of it early.
    QFETCH(bool, picture);
    if (mode_ != Mode::SoundDevice)
        QSKIP("only with the private sound server, whose output is recorded");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString beeps = folder.filePath(picture ? QStringLiteral("beeps.wav") : QStringLiteral("1.avi"));
    QVERIFY(writeFile(beeps, beepsWav(4000, 1000, 100)));
    const QString clip = folder.filePath(QStringLiteral("1.avi"));
    if (picture) {
        const QString why = ffmpeg({"-f", "lavfi", "-i", "testsrc=size=80x60:rate=10:duration=4", "-i", beeps, "-c:v",
                                    "mjpeg", "-c:a", "pcm_s16le"},
                                   clip);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    const clip::watch::Functions watch = clipWatchOf(module());
    tk::clip::Module *clips = clipModuleOf(module()).module();
    QVERIFY(watch.state && clips);
    std::unique_ptr<tk::clip::Player> player = clips->createPlayer();
    auto window = darkWindow({250, 250});
    player->setDisplay(window.get());
    player->setDisplayRect({10, 10, 200, 200});
    QTRY_COMPARE_WITH_TIMEOUT(server_->playing(), 0, 5000); // nothing else on the server
    Child recorder;
    const QString recording = folder.filePath(QStringLiteral("heard.raw"));
    QVERIFY(server_->record(recorder, recording));
    QTest::qWait(1000); // the recorder's stream is up

    QCOMPARE(player->open(QFile::encodeName(clip)), tk::clip::OpenResult::Opened);
    QElapsedTimer wall; // the stop and the recording's end, a time apart
    wall.start();
    player->play();
    QElapsedTimer clock;
    clock.start();
    while (watch.state(*player).positionUs < 1'150'000 && clock.elapsed() < 10000)
        QTest::qWait(2);
    player->stop();
    const qint64 stopMs = wall.elapsed();
    const qint64 stoodUs = watch.state(*player).positionUs;
    QVERIFY2(stoodUs >= 1'150'000 && stoodUs < 1'500'000, qPrintable(QString::number(stoodUs)));
    QTest::qWait(500);
    player->play();
    QTRY_VERIFY_WITH_TIMEOUT(watch.state(*player).ended, 10000);
    QTest::qWait(1500); // the sound's stream drains
    const qint64 endMs = wall.elapsed();
    recorder.end();
    player.reset();
    const QByteArray raw = readFile(recording);
    // The stop in the recording's time, counted back from its end.
    const qint64 stopAt = raw.size() / 96 - (endMs - stopMs);

    const std::vector<std::pair<qint64, qint64>> bursts = burstsOf(raw);
    QStringList heard;
    for (const auto &[at, ms] : bursts)
        heard << QStringLiteral("%1+%2").arg(at).arg(ms);
    const QByteArray told = heard.join(u' ').toLatin1();
    // A stop drops what the server has not played yet, and a new stream
    // starts late (up to a second on the private server, by a different
    // time at each start; a late start skips sound to keep up with the
    // picture): before the stop anything may have been heard of the beeps at
    // 0 s and 1 s. After it, nothing is heard until the beeps at 2 s and 3 s,
    // a second apart and whole: anything between is sound from before where
    // the clip stood.
    QVERIFY2(bursts.size() >= 2, told.constData());
    const auto &[twoAt, twoMs] = bursts[bursts.size() - 2];
    const auto &[threeAt, threeMs] = bursts.back();
    QVERIFY2(qAbs(threeAt - twoAt - 1000) <= 30, told.constData());
    QVERIFY2(qAbs(twoMs - 100) <= 30 && qAbs(threeMs - 100) <= 30, told.constData());
    for (const auto &[at, ms] : bursts)
        QVERIFY2(at < twoAt ? at + ms <= stopAt + 100 : at >= twoAt,
                 qPrintable(QStringLiteral("%1, stopped at %2").arg(QString::fromLatin1(told)).arg(stopAt)));
}

void TestBadMedia::theSoundServerDiesWhileAClipPlays()
{
    // The sound server goes away while the first clip plays with its sound:
    // that clip plays on, the next intact clip plays as picture only, and no
    // box says anything about a clip; the game goes on to its end.
    if (mode_ != Mode::SoundDevice)
        QSKIP("only with the private sound server, which this ends");
    QVERIFY(enter(Bad::Intact));
    auto play = std::make_unique<Play>(module());
    Play &p = *play;
    const Forms w = formsOf(p.game);
    const QRect rect(10, 10, 200, 200);

    w.Form1->BitBtn1->click();
    p.passLevel(1);
    p.advance(200);
    QCOMPARE(p.visible(), QStringList{"Form3"});
    QTRY_VERIFY_WITH_TIMEOUT(moves(*w.Form3, rect), kFrameWaitMs);

    server_->kill();
    QTRY_VERIFY_WITH_TIMEOUT(moves(*w.Form3, rect), kFrameWaitMs);
    w.Form3->SpeedButton1->click();

    p.passLevel(2);
    p.advance(100);
    QCOMPARE(p.visible(), QStringList{"Form5"});
    QVERIFY(hasPictureIn(w.Form5, rect));
    QTRY_VERIFY_WITH_TIMEOUT(moves(*w.Form5, rect), kFrameWaitMs);
    w.Form5->SpeedButton1->click();

    p.answerRightUntil(3, kGewonnen);
    p.advance(2);
    QCOMPARE(p.visible(), (QStringList{"Form6", "Form7"}));
    QTRY_VERIFY_WITH_TIMEOUT(moves(*w.Form7, {10, 10, 330, 250}), kFrameWaitMs);
    w.Form7->SpeedButton1->click();
    QVERIFY(p.process.ended);
    QCOMPARE(p.dialogs.newErrors(), QString());
    for (const Opening &opening : p.media.openings)
        QCOMPARE(opening.failure, QString());
    p.game.release();
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The first argument may name the environment of the run; the rest is Qt Test's.
    std::vector<char *> args(argv, argv + argc);
    Mode mode = Mode::AsItIs;
    if (args.size() > 1) {
        if (const auto named = modeNamed(args[1])) {
            mode = *named;
            firstSoundRun = qstrcmp(args[1], "first-sound") == 0;
            args.erase(args.begin() + 1);
        }
    }
    SoundServer server;
    TestBadMedia test(mode, &server);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, int(args.size()), args.data());
}

#include "test_bad_media.moc"
