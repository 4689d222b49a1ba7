// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"
#include "toolkit/qt_german.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// The options every Qt program on this system takes (QCoreApplication,
// QGuiApplication, QApplication and the X11 platform plugin), with one dash or
// two. QApplication removes them from the arguments before the game sees any.
struct QtOption {
    const char *name;
    bool takesValue;
    bool joinedValue; // also written as -name=value
};
constexpr QtOption kQtOptions[] = {
    {"platform", true, false},
    {"platformpluginpath", true, false},
    {"platformtheme", true, false},
    {"plugin", true, false},
    {"qwindowgeometry", true, false},
    {"qwindowicon", true, false},
    {"qwindowtitle", true, false},
    {"session", true, false},
    {"style", true, true},
    {"stylesheet", true, true},
    {"qmljsdebugger", true, true},
    {"reverse", false, false},
    {"widgetcount", false, false},
    {"testability", false, false},
    // The X11 platform plugin's, under their X11 names.
    {"display", true, false},
    {"geometry", true, false},
    {"title", true, false},
    {"icon", true, false},
    {"name", true, false},
    {"visual", true, false},
    {"nograb", false, false},
    {"dograb", false, false},
};

const QtOption *qtOption(QStringView name)
{
    for (const QtOption &option : kQtOptions)
        if (name == QLatin1StringView(option.name))
            return &option;
    return nullptr;
}

// What the parser below does not say about the raw arguments. It takes
// -platform=offscreen as it takes -style=fusion, but Qt knows only the second:
// the first is named as an unknown option, in the parser's own words. And it
// passes over a bare "--", the end of options, which is itself an argument
// the game does not take (a "--" that is the value of -qwindowtitle is not).
struct RawScan {
    QString error;
    bool endOfOptions = false;
};

RawScan scanRaw(const QStringList &arguments)
{
    RawScan scan;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1StringView("--")) {
            scan.endOfOptions = true;
            break;
        }
        if (!argument.startsWith(u'-'))
            continue;
        const QStringView word = QStringView(argument).mid(argument.startsWith(QLatin1StringView("--")) ? 2 : 1);
        const qsizetype equals = word.indexOf(u'=');
        if (equals < 0) {
            const QtOption *option = qtOption(word);
            if (option && option->takesValue)
                ++i; // its value, whatever it looks like, as Qt takes it
            continue;
        }
        const QtOption *option = qtOption(word.left(equals));
        if (option && !option->joinedValue) {
            scan.error = QCoreApplication::translate("QCommandLineParser", "Unknown option '%1'.").arg(word.toString());
            break;
        }
    }
    return scan;
}

void print(std::FILE *to, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Zeigt diese Hilfe und endet.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Zeigt die Version und endet.")};
    QString error;

    explicit Parser(const QStringList &arguments)
    {
        // -platform and the like are one word, as Qt writes its own options.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setApplicationDescription(QStringLiteral("Die Velk! – ein Rechenspiel für Kinder.\n"
                                                        "Dazu nimmt velk die Optionen jedes Qt-Programms an,\n"
                                                        "etwa -platform, -style oder -reverse."));
        parser.addOption(help);
        parser.addOption(version);
        // Qt's options are parsed, so that their values are not taken for
        // arguments of the game, and left to QApplication; the usage does
        // not list them.
        for (const QtOption &qt : kQtOptions) {
            QCommandLineOption option(QString::fromLatin1(qt.name));
            if (qt.takesValue)
                option.setValueName(QStringLiteral("Wert"));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
        const RawScan raw = scanRaw(arguments);
        if (!raw.error.isEmpty())
            error = raw.error;
        else if (!parser.parse(arguments))
            error = parser.errorText();
        else if (!parser.positionalArguments().isEmpty())
            error = QStringLiteral("Unerwartetes Argument: %1").arg(parser.positionalArguments().constFirst());
        else if (raw.endOfOptions)
            error = QStringLiteral("Unerwartetes Argument: --");
    }

    // Nothing for the game to answer: only Qt's options, for QApplication.
    bool startsTheGame() const { return error.isEmpty() && !parser.isSet(help) && !parser.isSet(version); }
};

} // namespace

std::optional<int> answerCommandLine(int argc, char *argv[])
{
    // The usual start, without arguments, costs nothing here.
    if (argc <= 1)
        return std::nullopt;

    // The usage names the command players type, not the path the launcher
    // runs.
    QStringList arguments{QStringLiteral("velk")};
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    // Only Qt's options: the game starts, and no application object has been
    // made on the way.
    if (Parser(arguments).startsTheGame())
        return std::nullopt;

    // Answering needs a core application, which needs no display; it carries
    // Qt's own texts of the parser in German, like the game. Parsed again
    // with it, the parser's errors come in German too.
    char name[] = "velk";
    char *args[] = {name, nullptr};
    int count = 1;
    QCoreApplication app(count, args);
    QCoreApplication::setApplicationName(QStringLiteral("velk"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELK_VERSION));
    tk::installQtGerman();

    const Parser parsed(arguments);
    if (!parsed.error.isEmpty()) {
        print(stderr, parsed.error + QStringLiteral("\n\n") + parsed.parser.helpText());
        return 2;
    }
    if (parsed.parser.isSet(parsed.help)) {
        print(stdout, parsed.parser.helpText());
        return 0;
    }
    print(stdout, QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n');
    return 0;
}

ChosenWindowSystem chosenWindowSystem(int argc, char *argv[])
{
    ChosenWindowSystem chosen;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1StringView("--"))
            break;
        if (!argument.startsWith(u'-'))
            continue;
        const QStringView word = QStringView(argument).mid(argument.startsWith(QLatin1StringView("--")) ? 2 : 1);
        const QtOption *option = qtOption(word);
        if (!option || !option->takesValue || i + 1 >= argc)
            continue;
        ++i;
        if (word == QLatin1StringView("platform"))
            chosen.platform = true;
        else if (word == QLatin1StringView("display"))
            chosen.display = argv[i];
    }
    return chosen;
}

std::optional<int> answerWithoutDisplay(const ChosenWindowSystem &chosen)
{
#if defined(_WIN32) || defined(__APPLE__)
    // There the window system is always at hand.
    static_cast<void>(chosen);
    return std::nullopt;
#else
    const auto set = [](const char *name) {
        const char *value = std::getenv(name);
        return value && *value;
    };
    if (chosen.platform || !chosen.display.empty() || set("DISPLAY") || set("WAYLAND_DISPLAY")
        || set("QT_QPA_PLATFORM"))
        return std::nullopt;
    std::fputs("velk: Kein Bildschirm gefunden. Die Velk! braucht eine grafische Sitzung (X11 oder Wayland),\n"
               "velk: aber weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt. Starte das Spiel am Desktop\n"
               "velk: (über ssh: ssh -X).\n"
               "velk: No display found. Die Velk! needs a graphical session (X11 or Wayland),\n"
               "velk: but neither DISPLAY nor WAYLAND_DISPLAY is set. Start the game on the desktop\n"
               "velk: (over ssh: ssh -X).\n",
               stderr);
    return 1;
#endif
}
