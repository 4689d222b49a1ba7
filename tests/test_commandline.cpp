// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line, run as a player or a packager would run it:
// without a display and without a chosen Qt platform, so that anything that
// opened a window would fail instead of answering.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
};

Run runVelk(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VELK_PROGRAM), arguments);
    Run run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.status = process.exitStatus();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void refuses_data();
    void refuses();
    void startsTheGameWithoutArguments();
};

void TestCommandLine::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // the whole output, or empty for the usage

    const QString version = QStringLiteral("velk " VELK_VERSION "\n");
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << version;
    QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << version;
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << QString();
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << QString();
    QTest::newRow("help wins over version")
        << QStringList{QStringLiteral("--version"), QStringLiteral("--help")} << QString();
}

// Printed on standard output, nothing on standard error, exit code 0.
void TestCommandLine::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const Run run = runVelk(arguments);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    if (!expected.isEmpty()) {
        QCOMPARE(run.out, expected);
        return;
    }
    const QStringList lines = run.out.split(u'\n');
    QVERIFY2(lines.first().contains(QStringLiteral("velk [")), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("Rechenspiel für Kinder")), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("-h, --help")), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("-v, --version")), qPrintable(run.out));
    // Only the game's two options: none of Qt's that the game does not take.
    QVERIFY2(!run.out.contains(QStringLiteral("--help-all")), qPrintable(run.out));
}

void TestCommandLine::refuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named"); // what the error message must name

    QTest::newRow("unknown long option") << QStringList{QStringLiteral("--fullscreen")} << QStringLiteral("fullscreen");
    QTest::newRow("unknown short option") << QStringList{QStringLiteral("-x")} << QStringLiteral("x");
    QTest::newRow("unknown after a known one")
        << QStringList{QStringLiteral("--version"), QStringLiteral("--bogus")} << QStringLiteral("bogus");
    QTest::newRow("value on an option") << QStringList{QStringLiteral("--help=1")} << QStringLiteral("help");
    QTest::newRow("Qt's platform option")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb")} << QStringLiteral("platform");
    QTest::newRow("a file name") << QStringList{QStringLiteral("1.avi")} << QStringLiteral("1.avi");
    QTest::newRow("end of options alone") << QStringList{QStringLiteral("--")} << QStringLiteral("--");
}

// The error and the usage on standard error, nothing on standard output,
// exit code 2, and no window.
void TestCommandLine::refuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    const Run run = runVelk(arguments);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.exitCode, 2);
    const QString firstLine = run.err.section(u'\n', 0, 0);
    QVERIFY2(firstLine.contains(named), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("-v, --version")), qPrintable(run.err));
}

// Without arguments the command line stays out of the way: the game goes on
// to open its window system, which without a display fails loudly.
void TestCommandLine::startsTheGameWithoutArguments()
{
    const Run run = runVelk({});
    QVERIFY2(run.status == QProcess::CrashExit || run.exitCode != 0, qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("platform plugin")), qPrintable(run.err));
    QCOMPARE(run.out, QString());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
