/*
 * Reads the raw argument list into a CommandLine: Qt's own window-system options are dropped
 * first, then QCommandLineParser reads the rest. A parse error, a stray positional argument,
 * --help or --version, checked in that order, fills output and exitStatus and stops there.
 * Otherwise the four launch flags are copied into options and exitStatus stays empty, which means
 * the launch goes on.
 */
#include "shell/CommandLine.h"

#include "core/BuildInfo.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QSet>

namespace ferrovel {

namespace {

// QApplication's own options that take a value; QApplication removes them from the arguments itself, so
// they are no business of ours and must not read as unknown.
const QSet<QString>& qtOptionsWithValue()
{
    static const QSet<QString> options {
        QStringLiteral("-platform"),
        QStringLiteral("-platformpluginpath"),
        QStringLiteral("-platformtheme"),
        QStringLiteral("-plugin"),
        QStringLiteral("-qwindowgeometry"),
        QStringLiteral("-qwindowicon"),
        QStringLiteral("-qwindowtitle"),
        QStringLiteral("-display"),
        QStringLiteral("-style"),
        QStringLiteral("-stylesheet"),
        QStringLiteral("-session"),
    };
    return options;
}

QStringList withoutQtOptions(const QStringList& arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Index 0, the program name, is always kept. An option with a value drops the next
        // argument too: "-style Fusion --demo" keeps only --demo; when the option is last, i
        // passes the end and the loop stops.
        if (i > 0 && qtOptionsWithValue().contains(argument)) {
            ++i; // and its value
            continue;
        }
        // These two Qt options take no value, so only the option itself is dropped.
        if (i > 0 && (argument == QStringLiteral("-reverse") || argument == QStringLiteral("-widgetcount")))
            continue;
        kept << argument;
    }
    return kept;
}

QString versionText()
{
    const BuildInfo::Dictionary& info = BuildInfo::mainInfo();
    QString text = QStringLiteral("Ferrovel ") + QString::fromStdString(BuildInfo::version(info));
    // The build part appears only when buildText gives text for the recorded commit.
    if (const auto build = BuildInfo::buildText(BuildInfo::commit(info)))
        text += QStringLiteral(" (build ") + QString::fromStdString(*build) + QStringLiteral(")");
    return text + QLatin1Char('\n');
}

} // namespace

CommandLine CommandLine::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Ferrovel: a departure board for your desktop, with a station voice."));
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption version(
        {QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Show the version."));
    const QCommandLineOption sheet(QStringLiteral("menu-icon-sheet"),
        QStringLiteral(
            "Write the tray icon sheet (menu-icon-sheet.png) into the support folder, then quit."));
    const QCommandLineOption background(QStringLiteral("background"),
        QStringLiteral("Start as at login: no welcome window, the board stays hidden until opened."));
    const QCommandLineOption noLoginItem(
        QStringLiteral("no-login-item"), QStringLiteral("Do not turn on starting at login on first launch."));
    const QCommandLineOption demo(QStringLiteral("demo"),
        QStringLiteral("Show a scripted demonstration on a temporary folder; nothing of yours is read or "
                       "written."));
    parser.addOptions({help, version, sheet, background, noLoginItem, demo});

    CommandLine result;
    // An empty list still yields a name for the messages below.
    const QString program = arguments.isEmpty() ? QStringLiteral("ferrovel") : arguments.first();
    // A parse failure such as an unknown option gives status 2 with the parser's error and a
    // pointer to --help, meant for standard error.
    if (!parser.parse(withoutQtOptions(arguments))) {
        result.exitStatus = 2;
        result.outputIsError = true;
        result.output = program + QStringLiteral(": ") + parser.errorText() + QStringLiteral("\nTry '")
            + program + QStringLiteral(" --help' for the options.\n");
        return result;
    }
    // Positional arguments are refused the same way; only the first one is named.
    if (!parser.positionalArguments().isEmpty()) {
        result.exitStatus = 2;
        result.outputIsError = true;
        result.output = program + QStringLiteral(": unexpected argument '")
            + parser.positionalArguments().first() + QStringLiteral("'\nTry '") + program
            + QStringLiteral(" --help' for the options.\n");
        return result;
    }
    // Help is checked before version, so giving both prints the help.
    if (parser.isSet(help)) {
        result.exitStatus = 0;
        // The parser names the program from the application object, which does not exist yet.
        result.output
            = parser.helpText().replace(QStringLiteral("<executable_name>"), QFileInfo(program).fileName());
        return result;
    }
    if (parser.isSet(version)) {
        result.exitStatus = 0;
        result.output = versionText();
        return result;
    }
    // exitStatus is left unset here, so the caller goes on to launch with these options.
    result.options.menuIconSheet = parser.isSet(sheet);
    result.options.background = parser.isSet(background);
    result.options.noLoginItem = parser.isSet(noLoginItem);
    result.options.demo = parser.isSet(demo);
    return result;
}

} // namespace ferrovel
