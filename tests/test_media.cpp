// SPDX-License-Identifier: GPL-3.0-or-later
// The real media services, with or without a sound device: clips (the clip
// module on FFmpeg's libraries) open or fail with their message, their frames
// land in the display rectangle, and sounds that cannot play are silence.

#include "tests/support/media.h"
#include "tests/support/paths.h"
#include "clip/watch.h"
#include "toolkit/clip_module.h"
#include "toolkit/qt_clip_module.h"
#include "toolkit/qt_media.h"
#include "toolkit/qt_sound.h"

#include <QAudioDevice>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMediaDevices>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QColor red(220, 0, 0);
const QColor blue(0, 0, 220);

QImage solid(const QColor &colour)
{
    QImage picture(80, 60, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// A canonical PCM WAV header and its samples, with room for extra chunks
// before "fmt " and before "data", and a data size that may lie.
QByteArray wav(int rate, int channels, int bits, int sampleBytes, const QByteArray &beforeFmt = {},
               const QByteArray &beforeData = {}, std::optional<quint32> claimedDataSize = {})
{
    const int blockAlign = channels * bits / 8;
    const QByteArray fmt = le16(1) + le16(quint16(channels)) + le32(quint32(rate)) + le32(quint32(rate * blockAlign))
        + le16(quint16(blockAlign)) + le16(quint16(bits));
    const QByteArray samples(sampleBytes, '\0');
    QByteArray data = QByteArray("data") + le32(claimedDataSize.value_or(quint32(sampleBytes))) + samples;
    const QByteArray body = "WAVE" + beforeFmt + chunk("fmt ", fmt) + beforeData + data;
    return "RIFF" + le32(quint32(body.size())) + body;
}

bool near(QRgb pixel, const QColor &colour)
{
    return qAbs(qRed(pixel) - colour.red()) < 40 && qAbs(qGreen(pixel) - colour.green()) < 40
        && qAbs(qBlue(pixel) - colour.blue()) < 40;
}

// Every pixel of the rectangle's edges and centre has the colour.
bool filled(const QImage &image, const QRect &rect, const QColor &colour)
{
    for (const QPoint &p : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight(), rect.center()})
        if (!near(image.pixel(p), colour))
            return false;
    return true;
}

// The pixels right around the rectangle and in the window's far corner are
// still the window ground.
bool untouchedAround(const QImage &image, const QRect &rect)
{
    const QRect ring = rect.adjusted(-1, -1, 1, 1);
    for (const QPoint &p : {ring.topLeft(), ring.bottomRight(), QPoint(ring.left(), rect.center().y()),
                            QPoint(ring.right(), rect.center().y()), QPoint(rect.center().x(), ring.top()),
                            QPoint(rect.center().x(), ring.bottom()), QPoint(image.width() - 1, image.height() - 1)})
        if (image.pixel(p) != kGround.rgb())
            return false;
    return true;
}

// A posted call runs: the GUI thread is free.
bool guiAnswers()
{
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    QTest::qWait(50);
    return ran;
}

} // namespace

class TestMedia : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void framesAreDrawnScaledIntoTheRectangle();
    void realClipIsDrawnIntoItsRectangle();
    void greysAreDrawnAsTheyAre_data();
    void greysAreDrawnAsTheyAre();
    void openFailsWithItsMessage_data();
    void openFailsWithItsMessage();
    void failedOpenClosesTheClipBefore();
    void anOpenFindingNoPictureGivesUpInTime();
    void nothingHappensWithoutAnOpenClip();
    void playAtTheEndRewinds();
    void stopKeepsTheClipAndItsLastFrame();
    void playAfterStopGoesOnWhereTheClipStood();
    void playerOutlivingItsWindowReleasesCleanly();
    void theEndIsToldFromTheEventLoop();
    void clipIsScaledSmoothlyToTheScreensPixels();

    void soundLength_data();
    void soundLength();
    void unplayableSoundsAreSilentAndPrompt_data();
    void unplayableSoundsAreSilentAndPrompt();
    void playSyncLastsTheSoundOrNothingWithoutADevice_data();
    void playSyncLastsTheSoundOrNothingWithoutADevice();
    void loopAndStopNeverFail();
    void aSoundDecodesOffTheGuiThread();
    void playSyncWaitsForTheDecodeThenTheSound();
    void aPipeIsSilenceAtOnce();

private:
    // A player that has opened the clip and plays it into the rectangle.
    std::unique_ptr<tk::MediaPlayer> playInto(QWidget &window, const QString &clip, const QRect &rect);

    QTemporaryDir dir_;
    QString previousDir_;
    tk::ClipModule &clips_ = clipModuleOf(clipModulePath());
    tk::QtMediaFactory factory_{clips_};
};

void TestMedia::initTestCase()
{
    QVERIFY(dir_.isValid());
    QList<QImage> redThenBlue(6, solid(red));
    redThenBlue += QList<QImage>(6, solid(blue));
    QVERIFY(writeFile(dir_.filePath("rotblau.avi"), mjpegAvi(redThenBlue, 10)));
    QVERIFY(writeFile(dir_.filePath("rot.avi"), mjpegAvi(QList<QImage>(30, solid(red)), 10)));

    const QByteArray noise = randomBytes(64 * 1024, 7);
    QVERIFY(writeFile(dir_.filePath("rauschen.avi"), noise));
    QVERIFY(writeFile(dir_.filePath("rauschen.wav"), noise));
    QVERIFY(writeFile(dir_.filePath("text.avi"), "Das ist kein Film.\n"));
    QVERIFY(QDir(dir_.path()).mkdir("ordner.avi"));
    QVERIFY(QDir(dir_.path()).mkdir("ordner.wav"));
    QVERIFY(writeFile(dir_.filePath("piep.wav"), wav(22050, 1, 16, 22050 * 2 * 6 / 10)));
    QByteArray compressed = wav(22050, 1, 16, 22050 * 2);
    compressed[20] = 0x55; // format tag: MPEG layer 3, which needs a decoder
    QVERIFY(writeFile(dir_.filePath("mp3.wav"), compressed));

    // The game opens its files by names relative to the current directory.
    previousDir_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_.path()));
}

void TestMedia::cleanupTestCase()
{
    QDir::setCurrent(previousDir_);
}

std::unique_ptr<tk::MediaPlayer> TestMedia::playInto(QWidget &window, const QString &clip, const QRect &rect)
{
    auto player = factory_.create();
    player->setFileName(clip);
    player->open();
    playIn(*player, window, rect);
    return player;
}

void TestMedia::framesAreDrawnScaledIntoTheRectangle()
{
    auto window = darkWindow({300, 250});
    const QRect rect(20, 30, 160, 120); // twice the clip's 80 x 60
    auto player = playInto(*window, "rot.avi", rect);
    QVERIFY(player->isOpen());

    QTRY_VERIFY_WITH_TIMEOUT(filled(shot(*window), rect, red), kFrameWaitMs);
    QVERIFY(untouchedAround(shot(*window), rect));

    // Resizing the window moves neither the picture nor its edges.
    window->resize(420, 380);
    const QImage after = shot(*window);
    QVERIFY(filled(after, rect, red));
    QVERIFY(untouchedAround(after, rect));
}

void TestMedia::realClipIsDrawnIntoItsRectangle()
{
    // The first next-level screen's clip in its rectangle.
    const QString clip = mediaFile(QStringLiteral("1.avi"));
    QVERIFY2(QFile::exists(clip), qPrintable(clip + " is missing"));
    auto window = darkWindow({249, 221});
    const QRect rect(10, 10, 200, 200);
    auto player = playInto(*window, clip, rect);

    QTRY_VERIFY_WITH_TIMEOUT(anyPixelOtherThanGround(shot(*window), rect), kFrameWaitMs);
    QVERIFY(untouchedAround(shot(*window), rect));
}

void TestMedia::greysAreDrawnAsTheyAre_data()
{
    // The clips' JPEG pictures use the full range of levels: a grey drawn
    // as if from the video range (16 to 235) comes out darker or lighter by
    // up to 14 levels.
    QTest::addColumn<int>("level");
    for (const int level : {40, 128, 200})
        QTest::newRow(qPrintable(QStringLiteral("grey %1").arg(level))) << level;
}

void TestMedia::greysAreDrawnAsTheyAre()
{
    QFETCH(int, level);
    const QColor grey(level, level, level);
    const QString name = QStringLiteral("grau%1.avi").arg(level);
    QVERIFY(writeFile(dir_.filePath(name), mjpegAvi(QList<QImage>(10, solid(grey)), 10)));
    auto window = darkWindow({200, 150});
    const QRect rect(10, 10, 80, 60);
    auto player = playInto(*window, name, rect);
    QTRY_VERIFY_WITH_TIMEOUT(shot(*window).pixel(rect.center()) != kGround.rgb(), kFrameWaitMs);
    const QRgb shown = shot(*window).pixel(rect.center());
    QVERIFY2(qAbs(qRed(shown) - level) <= 3 && qAbs(qGreen(shown) - level) <= 3 && qAbs(qBlue(shown) - level) <= 3,
             qPrintable(QStringLiteral("grey %1 drawn as %2, %3, %4")
                            .arg(level)
                            .arg(qRed(shown))
                            .arg(qGreen(shown))
                            .arg(qBlue(shown))));
}

void TestMedia::openFailsWithItsMessage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "fehlt.avi" << tk::mediatext::notFound;
    QTest::newRow("missing folder") << "fehlt/1.avi" << tk::mediatext::notFound;
    QTest::newRow("no name") << "" << tk::mediatext::notFound;
    QTest::newRow("a folder") << "ordner.avi" << tk::mediatext::notReadable;
    QTest::newRow("random bytes") << "rauschen.avi" << tk::mediatext::notDecodable;
    QTest::newRow("a text") << "text.avi" << tk::mediatext::notDecodable;
}

void TestMedia::openFailsWithItsMessage()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    // The player has a clip open first: the failure must come from the name
    // given now, not from the clip before it, which would open again.
    auto player = factory_.create();
    player->setFileName(QStringLiteral("rot.avi"));
    player->open();
    QVERIFY(player->isOpen());
    player->setFileName(name);
    try {
        player->open();
        QFAIL("open succeeded");
    } catch (const tk::Failure &failure) {
        QCOMPARE(failure.message(), message);
    }
    QVERIFY(!player->isOpen());
}

void TestMedia::failedOpenClosesTheClipBefore()
{
    auto window = darkWindow({200, 150});
    const QRect rect(10, 10, 80, 60);
    auto player = playInto(*window, "rot.avi", rect);
    QTRY_VERIFY_WITH_TIMEOUT(filled(shot(*window), rect, red), kFrameWaitMs);

    player->setFileName("fehlt.avi");
    QVERIFY_THROWS_EXCEPTION(tk::Failure, player->open());
    QVERIFY(!player->isOpen());
    QVERIFY(filled(shot(*window), rect, kGround));
    player->stop(); // no clip any more: nothing happens
}

void TestMedia::anOpenFindingNoPictureGivesUpInTime()
{
    // A clip whose headers promise pictures, followed by 4 GiB of nothing
    // (a sparse file: it costs no disk), which FFmpeg's reader scans byte by
    // byte for the next chunk: that takes longer than an open may, so the
    // open gives up at its limit of 5 s with its text, and the decoding
    // stops reading there too, so the player goes at once.
    const QByteArray avi = mjpegAvi({solid(red)}, 10);
    const qsizetype movi = avi.indexOf("movi");
    QVERIFY(movi > 8);
    QByteArray head = avi.left(movi - 8) + "LIST" + le32(0xFFFFFFF0u) + "movi";
    head.replace(4, 4, le32(0xFFFFFFF8u)); // the RIFF's size
    QFile file(dir_.filePath("leer.avi"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(head) == head.size());
    QVERIFY(file.resize(qint64(4) << 30));
    file.close();
    auto player = factory_.create();
    player->setFileName("leer.avi");
    QElapsedTimer clock;
    clock.start();
    try {
        player->open();
        QFAIL("open succeeded");
    } catch (const tk::Failure &failure) {
        QCOMPARE(failure.message(), tk::mediatext::noAnswer);
    }
    const qint64 ms = clock.elapsed();
    QVERIFY2(ms >= 5000 && ms < 50000, qPrintable(QStringLiteral("the open gave up after %1 ms").arg(ms)));
    QVERIFY(!player->isOpen());
    clock.restart();
    player.reset();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QStringLiteral("the player took %1 ms to go").arg(clock.elapsed())));
}

void TestMedia::nothingHappensWithoutAnOpenClip()
{
    // The game gives a player its window and rectangle before its first
    // open: nothing shows until then.
    auto window = darkWindow({200, 150});
    const QRect rect(10, 10, 80, 60);
    auto player = factory_.create();
    player->setDisplay(window.get());
    player->setDisplayRect(rect);
    player->stop();
    player->play();
    QVERIFY(!player->isOpen());
    QVERIFY(window->findChildren<QWidget *>().isEmpty());

    // The window and rectangle given before the first open are where its
    // clip plays.
    player->setFileName("rot.avi");
    player->open();
    player->play();
    QTRY_VERIFY_WITH_TIMEOUT(filled(shot(*window), rect, red), kFrameWaitMs);
    QVERIFY(untouchedAround(shot(*window), rect));
}

void TestMedia::playAtTheEndRewinds()
{
    auto window = darkWindow({200, 150});
    const QRect rect(10, 10, 80, 60);
    auto player = playInto(*window, "rotblau.avi", rect);
    QTRY_VERIFY_WITH_TIMEOUT(filled(shot(*window), rect, blue), kFrameWaitMs);

    // The blue half ends the clip: once it has ended, play starts it from the
    // red beginning again. Until then play only goes on playing.
    QTRY_VERIFY_WITH_TIMEOUT((player->play(), filled(shot(*window), rect, red)), kFrameWaitMs);
}

void TestMedia::theEndIsToldFromTheEventLoop()
{
    // Once per playing to the end, after the last picture is shown, never
    // from within a call of the player; a stopped clip tells nothing.
    auto window = darkWindow({200, 150});
    const QRect rect(10, 10, 80, 60);
    auto player = factory_.create();
    int ends = 0;
    bool blueAtTheEnd = false;
    player->setOnEnd([&] {
        ++ends;
        blueAtTheEnd = filled(shot(*window), rect, blue);
    });
    player->setFileName("rotblau.avi");
    player->open();
    playIn(*player, *window, rect);
    QCOMPARE(ends, 0);
    QTRY_COMPARE_WITH_TIMEOUT(ends, 1, kFrameWaitMs);
    QVERIFY(blueAtTheEnd);
    QTest::qWait(300);
    QCOMPARE(ends, 1);

    player->play(); // from the beginning again
    QCOMPARE(ends, 1);
    QTRY_COMPARE_WITH_TIMEOUT(ends, 2, kFrameWaitMs);

    player->play();
    player->stop();
    QTest::qWait(1500); // longer than the clip
    QCOMPARE(ends, 2);
}

void TestMedia::clipIsScaledSmoothlyToTheScreensPixels()
{
    // A gradient shown at twice its size, at the scale factor CTest runs
    // with (1, 1.5, 2): neighbouring screen pixels differ, as a filtered
    // picture's do, rather than standing in pairs, as when the picture is
    // stretched pixel by pixel to the screen's density.
    QImage gradient(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixel(x, y, qRgb(x * 8, y * 8, 128));
    QVERIFY(writeFile(dir_.filePath("verlauf.avi"), mjpegAvi(QList<QImage>(10, gradient), 10)));
    auto window = darkWindow({100, 100});
    const QRect rect(10, 10, 64, 64);
    auto player = playInto(*window, "verlauf.avi", rect);
    const qreal ratio = window->devicePixelRatioF();
    const QRect pixels
        = QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio).toRect().adjusted(4, 4, -4, -4);
    QTRY_VERIFY_WITH_TIMEOUT(shot(*window).pixel(pixels.center()) != kGround.rgb(), kFrameWaitMs);
    const QImage shown = shot(*window);
    QCOMPARE(shown.size(), (QSizeF(window->size()) * ratio).toSize());
    int pairs = 0;
    int same = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x < pixels.right(); ++x) {
            ++pairs;
            same += shown.pixel(x, y) == shown.pixel(x + 1, y);
        }
    QVERIFY2(same * 5 < pairs, qPrintable(QStringLiteral("%1 of %2 neighbours alike").arg(same).arg(pairs)));
}

void TestMedia::stopKeepsTheClipAndItsLastFrame()
{
    auto window = darkWindow({200, 150});
    const QRect rect(10, 10, 80, 60);
    auto player = factory_.create();
    player->setFileName("rot.avi");
    player->open();
    player->setDisplay(window.get());
    player->setDisplayRect(rect);
    QTest::qWait(300);                             // the decoding thread has its pictures ready meanwhile
    QVERIFY(filled(shot(*window), rect, kGround)); // nothing drawn before playback
    player->play();
    QTRY_VERIFY_WITH_TIMEOUT(filled(shot(*window), rect, red), kFrameWaitMs);
    player->stop();
    player->stop();
    QVERIFY(player->isOpen());
    QVERIFY(filled(shot(*window), rect, red));
}

void TestMedia::playAfterStopGoesOnWhereTheClipStood()
{
    // rotblau.avi: red for 0.6 s, then blue to its end at 1.2 s. Stopped in
    // the blue half, the clip lets go of its file and decoders but shows its
    // last picture; play opens it anew where it stood, never from the red
    // start, and it ends at its length.
    auto window = darkWindow({200, 150});
    const QRect rect(10, 10, 80, 60);
    const clip::watch::Functions watch = clipWatchOf(clipModulePath());
    QVERIFY(watch.state);
    tk::clip::Module *module = clips_.module();
    QVERIFY(module);
    const std::unique_ptr<tk::clip::Player> player = module->createPlayer();
    QCOMPARE(player->open("rotblau.avi"), tk::clip::OpenResult::Opened);
    player->setDisplay(window.get());
    player->setDisplayRect(rect);
    player->play();
    QVERIFY(watch.state(*player).loaded);
    QTRY_VERIFY_WITH_TIMEOUT(filled(shot(*window), rect, blue), kFrameWaitMs);
    player->stop();
    const qint64 stoodUs = watch.state(*player).positionUs;
    QVERIFY(stoodUs >= 600'000);
    QVERIFY(!watch.state(*player).loaded);
    QVERIFY(player->isOpen());
    QVERIFY(filled(shot(*window), rect, blue));

    player->play();
    QVERIFY(watch.state(*player).loaded);
    QVERIFY(watch.state(*player).positionUs >= stoodUs);
    bool redAgain = false;
    QTRY_VERIFY_WITH_TIMEOUT((redAgain = redAgain || filled(shot(*window), rect, red), watch.state(*player).ended),
                             kFrameWaitMs);
    QVERIFY2(!redAgain, "play after stop started the clip from its start");
    QVERIFY(filled(shot(*window), rect, blue));
    const qint64 endUs = watch.state(*player).positionUs;
    QVERIFY2(endUs >= 1'100'000 && endUs <= 1'300'000, qPrintable(QString::number(endUs)));
    QVERIFY(!watch.state(*player).loaded); // an ended clip holds nothing either

    // From its end, play starts it again; stopped behind a hidden window, the
    // player opens and plays the next clip there.
    player->play();
    QTRY_VERIFY_WITH_TIMEOUT(filled(shot(*window), rect, red), kFrameWaitMs);
    window->hide();
    player->stop();
    QCOMPARE(player->open("rot.avi"), tk::clip::OpenResult::Opened);
    window->show();
    player->play();
    QTRY_VERIFY_WITH_TIMEOUT(filled(shot(*window), rect, red), kFrameWaitMs);
}

void TestMedia::playerOutlivingItsWindowReleasesCleanly()
{
    auto window = darkWindow({200, 150});
    auto player = playInto(*window, "rot.avi", {10, 10, 80, 60});
    QTRY_VERIFY_WITH_TIMEOUT(!window->findChildren<QWidget *>().isEmpty(), kFrameWaitMs);

    window.reset();
    player->stop();
    player->setDisplayRect({0, 0, 10, 10});
    player.reset();

    // And the other way round: the player goes first and takes its picture along.
    window = darkWindow({200, 150});
    player = playInto(*window, "rot.avi", {10, 10, 80, 60});
    player.reset();
    QVERIFY(window->findChildren<QWidget *>().isEmpty());
}

void TestMedia::soundLength_data()
{
    // The length counts the decoded samples; header fields that claim
    // otherwise (a data size beyond the file, a wrong byte rate) change
    // nothing, and a sound too slow to be heard is refused.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("ms");
    const QByteArray info = chunk("LIST", "INFOISFT" + chunk("x", "abc")); // odd size: padded
    QByteArray byteRateOne = wav(22050, 1, 16, 22050 * 2);
    byteRateOne.replace(28, 4, le32(1));
    QTest::newRow("mono 16 bit") << wav(22050, 1, 16, 22050 * 2 / 2) << qint64(500);
    QTest::newRow("stereo 8 bit") << wav(8000, 2, 8, 8000 * 2 * 3) << qint64(3000);
    QTest::newRow("chunk before fmt") << wav(11025, 1, 8, 11025, info) << qint64(1000);
    QTest::newRow("chunk before data") << wav(11025, 1, 8, 11025, {}, info) << qint64(1000);
    QTest::newRow("data size beyond the file") << wav(11025, 1, 8, 11025, {}, {}, 0xFFFFFFFFu) << qint64(1000);
    QTest::newRow("byte rate 1") << byteRateOne << qint64(1000);
    QTest::newRow("longer than the longest kept") << wav(8000, 1, 8, 8000 * 40) << qint64(30000);
    QTest::newRow("10 Hz") << wav(10, 1, 16, 10 * 2 * 60) << qint64(-1);
    QTest::newRow("just below 8 kHz") << wav(7999, 1, 16, 7999 * 2) << qint64(-1);
    QTest::newRow("no sound yet") << wav(11025, 1, 8, 0) << qint64(-1);
    QTest::newRow("data before fmt") << QByteArray("RIFF") + le32(12) + "WAVE" + chunk("data", "abcd") << qint64(-1);
    QTest::newRow("not RIFF") << QByteArray("RIFX") + wav(8000, 1, 8, 8).mid(4) << qint64(-1);
    QTest::newRow("cut in the header") << wav(8000, 1, 8, 8).left(30) << qint64(-1);
    QTest::newRow("no data chunk") << wav(8000, 1, 8, 8).left(44 - 8) << qint64(-1);
    QTest::newRow("empty") << QByteArray() << qint64(-1);
}

void TestMedia::soundLength()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, ms);
    QVERIFY(writeFile(dir_.filePath("laenge.wav"), bytes));
    const qint64 length = decodedLengthMs(clips_, "laenge.wav");
    if (ms < 0)
        QCOMPARE(length, ms);
    else
        QVERIFY2(qAbs(length - ms) <= 2, qPrintable(QString::number(length)));
}

void TestMedia::unplayableSoundsAreSilentAndPrompt_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << "fehlt.wav";
    QTest::newRow("no name") << "";
    QTest::newRow("a folder") << "ordner.wav";
    QTest::newRow("random bytes") << "rauschen.wav";
    QTest::newRow("not PCM") << "mp3.wav";
}

void TestMedia::unplayableSoundsAreSilentAndPrompt()
{
    QFETCH(QString, name);
    tk::QtSound sound(clips_);
    QElapsedTimer clock;
    clock.start();
    sound.playSync(name);
    QVERIFY2(clock.elapsed() < 1000, "playSync waited for a sound that cannot play");
    sound.playLoop(name);
    sound.stop();
}

void TestMedia::playSyncLastsTheSoundOrNothingWithoutADevice_data()
{
    QTest::addColumn<bool>("loopFirst");
    QTest::newRow("alone") << false;
    QTest::newRow("ending a loop") << true;
}

void TestMedia::playSyncLastsTheSoundOrNothingWithoutADevice()
{
    QFETCH(bool, loopFirst);
    tk::QtSound sound(clips_);
    if (loopFirst)
        sound.playLoop("piep.wav");
    QElapsedTimer clock;
    clock.start();
    sound.playSync("piep.wav"); // 600 ms, once
    if (QMediaDevices::audioOutputs().isEmpty()) {
        QVERIFY2(clock.elapsed() < 500, "no sound device, yet playSync waited");
    } else {
        QVERIFY(clock.elapsed() >= 500);
        QVERIFY2(clock.elapsed() < 1500, "the sound did not end after playing once");
    }
}

void TestMedia::loopAndStopNeverFail()
{
    tk::QtSound sound(clips_);
    sound.playLoop("piep.wav");
    sound.stop();
    sound.stop();
    sound.playLoop("piep.wav");
    sound.playLoop("piep.wav");
    QElapsedTimer clock;
    clock.start();
    sound.playSync("fehlt.wav"); // ends the loop; a missing sound is silence at once
    QVERIFY(clock.elapsed() < 1000);
    sound.playLoop("piep.wav");
}

void TestMedia::aSoundDecodesOffTheGuiThread()
{
    QVERIFY(writeFile(dir_.filePath("halb.wav"), wav(22050, 1, 16, 22050 * 2 / 2)));
    tk::QtSound sound(clips_);
    // The module's load and the decode tell their end through the event loop:
    // the GUI thread is free meanwhile. Whether the loop is heard once
    // decoded, the sound-device run of test_bad_media listens.
    sound.playLoop("halb.wav");
    QVERIFY(guiAnswers());
    const qint64 length = decodedLengthMs(clips_, "halb.wav");
    QVERIFY2(qAbs(length - 500) <= 2, qPrintable(QString::number(length)));
    sound.stop();
}

void TestMedia::playSyncWaitsForTheDecodeThenTheSound()
{
    QVERIFY(writeFile(dir_.filePath("kurz.wav"), wav(22050, 1, 16, 22050 * 2 * 6 / 10)));
    tk::QtSound sound(clips_);
    // While playSync waits for the decode, timers still run.
    bool waiting = true;
    bool ranWhileWaiting = false;
    QTimer::singleShot(0, [&] { ranWhileWaiting = waiting; });
    QElapsedTimer clock;
    clock.start();
    sound.playSync("kurz.wav");
    waiting = false;
    const qint64 ms = clock.elapsed();
    QVERIFY(ranWhileWaiting);
    const qint64 length = decodedLengthMs(clips_, "kurz.wav");
    QVERIFY2(qAbs(length - 600) <= 2, qPrintable(QString::number(length)));
    if (QMediaDevices::audioOutputs().isEmpty()) {
        QVERIFY2(ms < 2000, qPrintable(QStringLiteral("no sound device, yet playSync waited %1 ms").arg(ms)));
    } else {
        QVERIFY2(ms >= 600, qPrintable(QStringLiteral("playSync ended after %1 ms").arg(ms)));
        QVERIFY2(ms < 600 + tk::QtSound::endAllowanceMs + 5000, qPrintable(QString::number(ms)));
    }
}

// A named pipe nobody writes to would hold a decode in the system's open for
// good: it is silence at once, however often it is asked for, it leaves no
// thread behind, and a sound after it plays.
void TestMedia::aPipeIsSilenceAtOnce()
{
    const QByteArray pipe = QFile::encodeName(dir_.filePath("stumm.wav"));
    ::unlink(pipe.constData());
    QVERIFY(::mkfifo(pipe.constData(), 0600) == 0);
    const auto threads = [] { return QDir(QStringLiteral("/proc/self/task")).count(); };
    tk::QtSound sound(clips_);
    // The module and its threads first, with a sound that decodes.
    QVERIFY(decodedLengthMs(clips_, "piep.wav") > 0);
    sound.playLoop("piep.wav");
    sound.stop();
    const auto before = threads();
    for (int again = 0; again < 5; ++again) {
        QElapsedTimer clock;
        clock.start();
        sound.playSync("stumm.wav");
        QCOMPARE(decodedLengthMs(clips_, "stumm.wav"), qint64(-1));
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QStringLiteral("the pipe took %1 ms").arg(clock.elapsed())));
    }
    QCOMPARE(threads(), before);
    sound.playLoop("piep.wav");
    QVERIFY(decodedLengthMs(clips_, "piep.wav") > 0);
    sound.stop();
}

QTEST_MAIN(TestMedia)
#include "test_media.moc"
