// SPDX-License-Identifier: GPL-3.0-or-later
// The queue between a clip's sound decoder and its device: the bytes come out
// as they went in, and what has been read is let go.

#include "clip/sound_queue.h"

#include <QTest>

Q_DECLARE_METATYPE(QList<int>)

namespace {

// Byte i of the sound, so that any byte out of place or twice shows.
char byteAt(qint64 i)
{
    return char(i * 7 % 251);
}

} // namespace

class TestSoundQueue : public QObject {
    Q_OBJECT
private slots:
    // Chunks of the given sizes go in; reading takes (positive) or skips
    // (negative) steps of the given sizes, in turn, until everything has
    // passed. After every step the bytes taken are the sound's own in order,
    // and the queue holds what is ahead and less than one chunk more; a
    // looping sound keeps everything and starts over.
    void readingLetsGoOfWhatItPassed_data()
    {
        QTest::addColumn<QList<int>>("chunks");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<bool>("looping");
        QTest::newRow("steps within a chunk") << QList<int>{4000, 4000, 4000} << QList<int>{1000} << false;
        QTest::newRow("steps across chunks") << QList<int>{1000, 3000, 16, 5000} << QList<int>{2500} << false;
        QTest::newRow("a step ends a byte short of a chunk") << QList<int>{1001, 1000} << QList<int>{1000} << false;
        QTest::newRow("one step for all") << QList<int>{1000, 2000} << QList<int>{100000} << false;
        QTest::newRow("skips and takes") << QList<int>{1200, 1200, 1200, 1200} << QList<int>{-700, 900, -2000} << false;
        QTest::newRow("looping") << QList<int>{1000, 3000, 500} << QList<int>{1600} << true;
        QTest::newRow("looping, skips") << QList<int>{1000, 3000} << QList<int>{-1500, 800} << true;
    }
    void readingLetsGoOfWhatItPassed()
    {
        QFETCH(QList<int>, chunks);
        QFETCH(QList<int>, steps);
        QFETCH(bool, looping);
        clip::SoundQueue queue;
        queue.setLooping(looping);
        qint64 total = 0;
        int largest = 0;
        for (const int size : chunks) {
            QByteArray chunk(size, Qt::Uninitialized);
            for (int i = 0; i < size; ++i)
                chunk[i] = byteAt(total + i);
            queue.append(chunk);
            total += size;
            largest = qMax(largest, size);
        }
        QCOMPARE(queue.unread(), total);
        QCOMPARE(queue.held(), total);

        qint64 at = 0;
        for (int i = 0; at < total; ++i) {
            const int step = steps[i % steps.size()];
            QByteArray out(qAbs(step), '\0');
            const qint64 n = step > 0 ? queue.take(out.data(), step) : queue.skip(-step);
            QCOMPARE(n, qMin<qint64>(qAbs(step), total - at));
            for (qint64 j = 0; step > 0 && j < n; ++j)
                QVERIFY2(out[j] == byteAt(at + j), qPrintable(QStringLiteral("byte %1").arg(at + j)));
            at += n;
            QCOMPARE(queue.unread(), total - at);
            if (looping)
                QCOMPARE(queue.held(), total);
            else
                QVERIFY2(queue.held() >= queue.unread() && queue.held() < queue.unread() + largest,
                         qPrintable(QStringLiteral("%1 bytes held, %2 ahead").arg(queue.held()).arg(queue.unread())));
        }
        QCOMPARE(queue.held(), looping ? total : 0);
        // At its end a queue gives nothing more, but a looping one starts
        // over at its first byte.
        QByteArray again(int(total), '\0');
        QCOMPARE(queue.take(again.data(), total), looping ? total : 0);
        for (qint64 j = 0; looping && j < total; ++j)
            QCOMPARE(again[j], byteAt(j));
    }

    // A sound that loops only once it was asked to: what was read before goes,
    // and the loop is what is left.
    void loopingStartsWhereReadingStands()
    {
        clip::SoundQueue queue;
        queue.append(QByteArray(1000, 'a'));
        queue.append(QByteArray(1000, 'b'));
        QCOMPARE(queue.skip(1500), 1500);
        queue.setLooping(true);
        QCOMPARE(queue.held(), 1000);
        QCOMPARE(queue.skip(500), 500);
        char c = 0;
        QCOMPARE(queue.take(&c, 1), 1);
        QCOMPARE(c, 'b');
        QCOMPARE(queue.unread(), 999);
        // Asked to stop looping, it lets go of what it passed.
        queue.setLooping(false);
        QCOMPARE(queue.held(), 1000);
        QCOMPARE(queue.skip(999), 999);
        QCOMPARE(queue.held(), 0);
        QCOMPARE(queue.take(&c, 1), 0);
    }
};

QTEST_APPLESS_MAIN(TestSoundQueue)
#include "test_sound_queue.moc"
