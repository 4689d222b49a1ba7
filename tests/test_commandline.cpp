// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line, run as a player or a packager would run it:
// without a display and without a chosen Qt platform, so that anything that
// opened a window would fail instead of answering; and what the program,
// started on a platform that needs no display, has mapped.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "tests/support/paths.h"

namespace {

struct Run {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
};

// Without a display and a chosen platform, but for the variables given
// (NAME=value).
void startVelk(QProcess &process, const QStringList &arguments, const QStringList &variables = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    for (const QString &variable : variables)
        env.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    process.setProcessEnvironment(env);
    process.start(programPath(), arguments);
}

Run runVelk(const QStringList &arguments, const QStringList &variables = {})
{
    QProcess process;
    startVelk(process, arguments, variables);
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
    void saysWhenThereIsNoDisplay_data();
    void saysWhenThereIsNoDisplay();
    void leavesQtsOptionsToQt_data();
    void leavesQtsOptionsToQt();
    void startsTheGameOnTheChosenPlatform();
    void startedGameMapsNoPrintSupport();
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
    // Qt's options beside ours change nothing in the answer.
    QTest::newRow("version after Qt's platform")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--version")}
        << version;
    QTest::newRow("version before Qt's joined style")
        << QStringList{QStringLiteral("-v"), QStringLiteral("--style=fusion"), QStringLiteral("-reverse")} << version;
    // The word after -qwindowtitle is the title, even when it looks like one
    // of ours: here it is not a request for help.
    QTest::newRow("value of Qt's option looks like ours")
        << QStringList{QStringLiteral("-qwindowtitle"), QStringLiteral("--help"), QStringLiteral("--version")}
        << version;
    QTest::newRow("help among Qt's X11 options") << QStringList{QStringLiteral("-display"), QStringLiteral(":0"),
                                                                QStringLiteral("-nograb"), QStringLiteral("--help")}
                                                 << QString();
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
    QTest::newRow("a file name") << QStringList{QStringLiteral("1.avi")} << QStringLiteral("1.avi");
    QTest::newRow("a file name before --version")
        << QStringList{QStringLiteral("1.avi"), QStringLiteral("--version")} << QStringLiteral("1.avi");
    QTest::newRow("a file name after --version")
        << QStringList{QStringLiteral("--version"), QStringLiteral("1.avi")} << QStringLiteral("1.avi");
    QTest::newRow("end of options alone") << QStringList{QStringLiteral("--")} << QStringLiteral("--");
    QTest::newRow("Qt's option after the end of options")
        << QStringList{QStringLiteral("--"), QStringLiteral("-platform"), QStringLiteral("offscreen")}
        << QStringLiteral("-platform");
    QTest::newRow("Qt's option without its value")
        << QStringList{QStringLiteral("-platform")} << QStringLiteral("platform");
    // Qt takes -style=fusion, but not -platform=offscreen or -reverse=1.
    QTest::newRow("Qt's option joined where Qt does not join it")
        << QStringList{QStringLiteral("--platform=offscreen")} << QStringLiteral("platform=offscreen");
    QTest::newRow("a value on Qt's switch") << QStringList{QStringLiteral("-reverse=1")} << QStringLiteral("reverse");
    QTest::newRow("a file name beside Qt's options")
        << QStringList{QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("1.avi")}
        << QStringLiteral("1.avi");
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

void TestCommandLine::saysWhenThereIsNoDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<bool>("nothingToTry"); // else Qt tries what was chosen, and fails

    QTest::newRow("no arguments") << QStringList{} << QStringList{} << true;
    QTest::newRow("only Qt's style") << QStringList{QStringLiteral("-style"), QStringLiteral("fusion")} << QStringList{}
                                     << true;
    QTest::newRow("empty DISPLAY") << QStringList{} << QStringList{QStringLiteral("DISPLAY=")} << true;
    // Whatever names a display goes to Qt, which here finds none there.
    QTest::newRow("-display") << QStringList{QStringLiteral("-display"), QStringLiteral(":velk-keiner")}
                              << QStringList{} << false;
    QTest::newRow("DISPLAY") << QStringList{} << QStringList{QStringLiteral("DISPLAY=:velk-keiner")} << false;
    QTest::newRow("WAYLAND_DISPLAY") << QStringList{} << QStringList{QStringLiteral("WAYLAND_DISPLAY=velk-keiner")}
                                     << false;
    QTest::newRow("QT_QPA_PLATFORM") << QStringList{}
                                     << QStringList{QStringLiteral("QT_QPA_PLATFORM=velk-keine-plattform")} << false;
    QTest::newRow("-platform") << QStringList{QStringLiteral("-platform"), QStringLiteral("velk-keine-plattform")}
                               << QStringList{} << false;
}

// With nothing to show the windows on, the game says so in German and
// English and exits with 1: no crash, and none of Qt's advice to reinstall.
// Anything that names a display or a platform is left to Qt.
void TestCommandLine::saysWhenThereIsNoDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, variables);
    QFETCH(bool, nothingToTry);
    const Run run = runVelk(arguments, variables);
    QCOMPARE(run.out, QString());
    const bool said = run.err.contains(QStringLiteral("Kein Bildschirm gefunden"))
        && run.err.contains(QStringLiteral("No display found"));
    if (nothingToTry) {
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(said, qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("DISPLAY")) && run.err.contains(QStringLiteral("WAYLAND_DISPLAY")),
                 qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("Reinstalling")), qPrintable(run.err));
    } else {
        QVERIFY2(!said, qPrintable(run.err));
        QVERIFY2(run.status == QProcess::CrashExit || run.exitCode != 0, qPrintable(run.err));
    }
}

void TestCommandLine::leavesQtsOptionsToQt_data()
{
    QTest::addColumn<QStringList>("arguments");

    // Each row is run with a platform that does not exist after it: when Qt
    // names that platform, the game got past its command line to
    // QApplication, and Qt read every option before it.
    const auto row = [](const char *name, const QStringList &arguments) { QTest::newRow(name) << arguments; };
    row("platform alone", {});
    row("two dashes", {QStringLiteral("--reverse")});
    row("style", {QStringLiteral("-style"), QStringLiteral("fusion")});
    row("style joined", {QStringLiteral("-style=fusion")});
    row("style sheet joined, two dashes", {QStringLiteral("--stylesheet=keine.qss")});
    row("window geometry", {QStringLiteral("-qwindowgeometry"), QStringLiteral("640x480+10+10")});
    row("window title and icon",
        {QStringLiteral("-qwindowtitle"), QStringLiteral("Die Velk!"), QStringLiteral("-qwindowicon"),
         QStringLiteral("de.velk.Velk")});
    row("session", {QStringLiteral("-session"), QStringLiteral("1234_abcd")});
    row("plugin and theme",
        {QStringLiteral("-plugin"), QStringLiteral("keines"), QStringLiteral("-platformtheme"),
         QStringLiteral("keines")});
    row("X11 names",
        {QStringLiteral("-display"), QStringLiteral(":0"), QStringLiteral("-geometry"), QStringLiteral("100x100"),
         QStringLiteral("-title"), QStringLiteral("Velk"), QStringLiteral("-name"), QStringLiteral("velk"),
         QStringLiteral("-nograb"), QStringLiteral("-dograb")});
    row("debugging switches", {QStringLiteral("-widgetcount"), QStringLiteral("-testability")});
}

void TestCommandLine::leavesQtsOptionsToQt()
{
    QFETCH(QStringList, arguments);
    const QString platform = QStringLiteral("velk-keine-plattform");
    const Run run = runVelk(arguments << QStringLiteral("-platform") << platform);
    QVERIFY2(run.status == QProcess::CrashExit || run.exitCode != 0, qPrintable(run.err));
    QVERIFY2(!run.err.contains(QStringLiteral("Aufruf:")), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("platform plugin \"%1\"").arg(platform)), qPrintable(run.err));
    QCOMPARE(run.out, QString());
}

// Given a platform that needs no display, the game runs: it is still up when
// stopped, and it has refused nothing.
void TestCommandLine::startsTheGameOnTheChosenPlatform()
{
    QProcess process;
    startVelk(process, {QStringLiteral("-platform"), QStringLiteral("offscreen")});
    QVERIFY(process.waitForStarted());
    const bool ended = process.waitForFinished(3000);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(!ended, qPrintable(QStringLiteral("exit code %1: %2").arg(process.exitCode()).arg(err)));
    QVERIFY2(!err.contains(QStringLiteral("Aufruf:")), qPrintable(err));
}

// Printing comes at most once, at the end of a won game: the game starts
// without Qt Print Support and its print module, which is loaded at the first
// print. What the running game has mapped is read from its /proc entry.
void TestCommandLine::startedGameMapsNoPrintSupport()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.exists())
        QSKIP("no /proc here");
    QProcess process;
    startVelk(process, {QStringLiteral("-platform"), QStringLiteral("offscreen")});
    QVERIFY(process.waitForStarted());
    const bool ended = process.waitForFinished(3000);
    QByteArray mapped;
    if (!ended) {
        QFile running(QStringLiteral("/proc/%1/maps").arg(process.processId()));
        if (running.open(QIODevice::ReadOnly))
            mapped = running.readAll();
        process.kill();
        process.waitForFinished();
    }
    QVERIFY2(!ended, qPrintable(QString::fromUtf8(process.readAllStandardError())));
    // It has come as far as its windows: Qt's widgets and the platform's
    // plugin are mapped.
    QVERIFY2(mapped.contains("libQt6Widgets.so"), mapped.constData());
    QVERIFY2(mapped.contains("libqoffscreen.so"), mapped.constData());
    QVERIFY(!mapped.contains("libQt6PrintSupport"));
    QVERIFY(!mapped.contains("velkprint"));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
