// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"
#include "toolkit/qt_german.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <vector>

namespace {

void print(std::FILE *to, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

} // namespace

std::optional<int> answerCommandLine(int argc, char *argv[])
{
    // The usual start, without arguments, costs nothing here.
    if (argc <= 1)
        return std::nullopt;

    // A core application needs no display; it names the program in the usage
    // and carries Qt's own texts of the parser in German, like the game. The
    // usage names the command players type, not the path the launcher runs.
    char name[] = "velk";
    std::vector<char *> args(argv, argv + argc);
    args[0] = name;
    int count = argc;
    QCoreApplication app(count, args.data());
    QCoreApplication::setApplicationName(QStringLiteral("velk"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELK_VERSION));
    tk::installQtGerman();

    QCommandLineParser parser;
    // -platform and the like are one word, as Qt writes its own options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("Die Velk! – ein Rechenspiel für Kinder."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Zeigt diese Hilfe und endet."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Zeigt die Version und endet."));
    parser.addOption(help);
    parser.addOption(version);

    QString error;
    if (!parser.parse(QCoreApplication::arguments()))
        error = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        error = QStringLiteral("Unerwartetes Argument: %1").arg(parser.positionalArguments().constFirst());
    if (!error.isEmpty()) {
        print(stderr, error + QStringLiteral("\n\n") + parser.helpText());
        return 2;
    }
    if (parser.isSet(help)) {
        print(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        print(stdout, QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n');
        return 0;
    }
    // Only the end of options ("--") is left: the game takes no arguments at
    // all, so it is not started with any.
    print(stderr,
          QStringLiteral("Unerwartetes Argument: %1\n\n").arg(QCoreApplication::arguments().at(1)) + parser.helpText());
    return 2;
}
