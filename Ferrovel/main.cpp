#include "core/ApplicationId.h"
#include "core/BuildInfo.h"
#include "drawing/MenuBarIcon.h"
#include "platform/FileUtil.h"
#include "platform/MemoryRelease.h"
#include "platform/QtClock.h"
#include "platform/QtText.h"
#include "platform/StationLog.h"
#include "platform/StationPaths.h"
#include "shell/AccessibleWindows.h"
#include "shell/AppShell.h"
#include "shell/BoardWindow.h"
#include "shell/CommandLine.h"
#include "shell/DemoMode.h"
#include "shell/QuitSignals.h"
#include "shell/RealStation.h"
#include "shell/SingleInstance.h"
#include "shell/Translations.h"
#include "theme/Theme.h"
#include "theme/ThemePalette.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QToolTip>

#include <cstdio>
#include <filesystem>
#include <memory>

using namespace ferrovel;

namespace {

void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// The icons the build installs beside the program (share/icons), found in the build tree as well.
void addOwnIconTheme()
{
    const QString icons
        = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../share/icons"));
    if (QDir(icons).exists())
        QIcon::setThemeSearchPaths(QStringList {QDir::cleanPath(icons)} + QIcon::themeSearchPaths());
}

int writeIconSheet()
{
    const std::filesystem::path folder = StationPaths::supportDir();
    files::makeFolders(folder);
    const std::filesystem::path sheet = folder / "menu-icon-sheet.png";
    // Never written through a link: it could name any file of the user's.
    std::error_code unknown;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(sheet, unknown))) {
        print(stderr,
            QStringLiteral("ferrovel: %1 is a symbolic link; it is left alone and no sheet is written\n")
                .arg(QString::fromStdString(sheet.string())));
        return 1;
    }
    if (!MenuBarIcon::writeSheet(QString::fromStdString(sheet.string()))) {
        print(stderr,
            QStringLiteral("ferrovel: could not write %1\n").arg(QString::fromStdString(sheet.string())));
        return 1;
    }
    print(stdout, QString::fromStdString(sheet.string()) + QLatin1Char('\n'));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    keepFreedMemorySmall();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Help, version and mistakes are answered before anything needs a display.
    const CommandLine commandLine = CommandLine::parse(arguments);
    if (commandLine.exitStatus) {
        print(commandLine.outputIsError ? stderr : stdout, commandLine.output);
        return *commandLine.exitStatus;
    }
    const LaunchOptions options = commandLine.options;

    // The demonstration moves every location before anything reads one.
    std::unique_ptr<DemoMode> demo;
    if (options.demo) {
        demo = DemoMode::prepare();
        if (!demo) {
            print(stderr, QStringLiteral("ferrovel: could not make the demonstration's temporary folder\n"));
            return 1;
        }
    }

    QApplication app(argc, argv);
    // Before any window exists: every text is looked up as its widget is built.
    const Translations translations(Translations::messagesLocale());
    installAccessibleWindows();
    QApplication::setApplicationName(QStringLiteral("Ferrovel"));
    QApplication::setApplicationVersion(toQString(BuildInfo::version(BuildInfo::mainInfo())));
    QApplication::setDesktopFileName(QString::fromLatin1(applicationId));
    // Ferrovel lives in the tray: closing its windows never ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    // Tool tips take the application's palette, not their widget's: dark like every Ferrovel window.
    QToolTip::setPalette(Theme::palette(Theme::page()));
    addOwnIconTheme();
    QApplication::setWindowIcon(QIcon::fromTheme(
        QString::fromLatin1(applicationId), MenuBarIcon::image(MenuIconState::needsYou(std::nullopt))));

    if (options.menuIconSheet)
        return writeIconSheet();

    StationLog& log = StationLog::shared();
    QuitSignals quitSignals;
    SingleInstance instance;
    if (demo) {
        // A demonstration runs beside a real Ferrovel and never answers for it.
    } else {
        switch (instance.claim()) {
        case SingleInstance::Claim::owner:
            break;
        case SingleInstance::Claim::taken:
            if (instance.activateOwner())
                return 0;
            print(stderr,
                QStringLiteral("ferrovel: Ferrovel is already running but did not answer: %1\n")
                    .arg(instance.error()));
            return 1;
        case SingleInstance::Claim::failed:
            log.write("single instance: not checked, the session bus is not usable: "
                + toStdString(instance.error()));
            break;
        }
    }

    // Everything below is built here, once, and handed down.
    RealStation station(options, log, QCoreApplication::arguments());
    AppShell shell(station.parts());
    QObject::connect(&quitSignals, &QuitSignals::received, &shell, &AppShell::quit);
    QObject::connect(&instance, &SingleInstance::activated, &shell, &AppShell::openBoard);
    shell.launch();

    QtClock demoClock;
    if (demo)
        demo->start(demoClock);

    return app.exec();
}
