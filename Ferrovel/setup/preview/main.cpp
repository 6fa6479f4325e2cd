// The welcome window on its own, in a chosen state, with stand-ins for everything it would change: an
// in-memory store, a start-at-login switch that only remembers, a folder "dialog" that answers at once and
// a home folder of its own. Nothing of the user's is read or written.
//
//   ferrovel-welcome-preview [--state fresh|half|done|notes]   shows the window
//   ferrovel-welcome-preview --render DIR                      writes welcome-<state>@<n>x.png for every
//                                                              state at scale 1 and 2, and the folder
//                                                              dialog, and exits
#include "core/MemoryPreferences.h"
#include "core/StillClock.h"
#include "platform/QtClock.h"
#include "platform/StationLog.h"
#include "setup/DialogFolderChooser.h"
#include "setup/SetupModel.h"
#include "setup/WelcomeView.h"
#include "shell/Translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

using namespace ferrovel;
namespace fs = std::filesystem;

namespace {

class RememberingLoginItem final : public LoginItem
{
public:
    bool isEnabled() const override { return on; }
    std::optional<std::string> set(bool value) override
    {
        if (failure)
            return failure;
        on = value;
        return std::nullopt;
    }
    bool on = false;
    std::optional<std::string> failure;
};

class AnsweringChooser final : public FolderChooser
{
public:
    void choose(const fs::path&, std::function<void(fs::path)> chosen) override { chosen(answer); }
    fs::path answer;
};

// One state of the window with everything it stands on.
struct Scene
{
    explicit Scene(const QString& name, Clock& clock)
        : log(fs::path(dir.path().toStdString()) / "ferrovel.log", [] { return Ms {0}; })
    {
        const fs::path home = fs::path(dir.path().toStdString()) / "home";
        fs::create_directories(home / ".ferrovel");
        chooser.answer = home / ".ferrovel";
        const bool connected = name == QStringLiteral("done") || name == QStringLiteral("notes");
        // Outside a sandbox the folder connects at launch; inside one the user must choose it first.
        if (connected)
            ::unsetenv("FLATPAK_ID");
        else
            ::setenv("FLATPAK_ID", "io.github.ferrovel.Ferrovel", 1);
        const Ms now = clock.nowMs();
        if (name == QStringLiteral("done"))
            std::ofstream(home / ".ferrovel/setup.json")
                << R"({"setupVersion":2,"claude":true,"zsh":true,"bash":true,"fish":true,)"
                << R"("agents":{"claude":"installed","copilot":"installed","qwen":"failed"},"at":)" << now
                << "}";
        if (name == QStringLiteral("notes"))
            std::ofstream(home / ".ferrovel/setup.json")
                << R"({"setupVersion":2,"claude":false,"zsh":false,)"
                << R"("agents":{"claude":"absent","copilot":"absent","qwen":"absent"},"at":)" << now << "}";
        prefs.writeBool(SetupModel::loginDefaultKey, true);
        model = std::make_unique<SetupModel>(SetupModel::Collaborators {
            .clock = clock,
            .preferences = prefs,
            .log = log,
            .loginItem = login,
            .folderChooser = chooser,
            .setClipboard = {},
            .connectEvents = [] {},
            .replaySetupRowIfNeeded = [](std::optional<Ms>) {},
            // A path that must be moved first shows the move hint.
            .appPath = name == QStringLiteral("notes") ? "/Volumes/Ferrovel/ferrovel" : "/usr/bin/ferrovel",
            .installed = false,
            .arguments = {},
            .home = home,
        });
        model->start();
        if (name == QStringLiteral("half")) {
            model->copy(QStringLiteral("setup"));
            chooser.answer = home / "Documents";
            model->connectFolder();
            model->setLogin(true);
        }
        if (name == QStringLiteral("done"))
            model->setLogin(true);
        if (name == QStringLiteral("notes")) {
            login.failure
                = "Read-only file system (" + (home / ".config/autostart/ferrovel.desktop").string() + ")";
            model->setLogin(true);
        }
        view = std::make_unique<WelcomeView>(
            *model, [](ScriptPlayer::Done heard) { heard(PlayOutcome::played); },
            [] { QApplication::quit(); }, clock);
        view->setInstallCommand(QStringLiteral("'/usr/share/ferrovel/setup/install.sh'"));
    }

    QTemporaryDir dir;
    MemoryPreferences prefs;
    StationLog log;
    RememberingLoginItem login;
    AnsweringChooser chooser;
    std::unique_ptr<SetupModel> model;
    std::unique_ptr<WelcomeView> view;
};

QImage render(QWidget& view, qreal scale)
{
    view.ensurePolished();
    view.adjustSize();
    QImage image(view.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    view.render(&image);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Pictures need no screen: rendering always draws offscreen, with or without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--render") == 0 || std::strncmp(argv[i], "--render=", 9) == 0)
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // In the language the environment asks for, as the application shows it (LC_ALL=de_DE.UTF-8: German).
    const Translations translations(Translations::messagesLocale());
    // Pictures at a larger desktop font: FERROVEL_RENDER_POINTS sets the application font's point size.
    if (const qreal points = qEnvironmentVariable("FERROVEL_RENDER_POINTS").toDouble(); points > 0) {
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption stateOption(QStringLiteral("state"),
        QStringLiteral("fresh, half, done or notes"), QStringLiteral("state"), QStringLiteral("fresh"));
    const QCommandLineOption renderOption(
        QStringLiteral("render"), QStringLiteral("write every state as PNG into DIR"), QStringLiteral("DIR"));
    parser.addOption(stateOption);
    parser.addOption(renderOption);
    parser.process(app);

    if (parser.isSet(renderOption)) {
        const QDir out(parser.value(renderOption));
        QDir().mkpath(out.path());
        // A clock that stands still keeps "Copied" on for the picture.
        StillClock clock;
        for (const char* state : {"fresh", "half", "done", "notes"}) {
            Scene scene(QString::fromUtf8(state), clock);
            for (const int scale : {1, 2}) {
                const QString file = out.filePath(
                    QStringLiteral("welcome-%1@%2x.png").arg(QString::fromUtf8(state)).arg(scale));
                if (!render(*scene.view, scale).save(file)) {
                    QTextStream(stderr) << "cannot write " << file << "\n";
                    return 1;
                }
                QTextStream(stdout) << file << "\n";
            }
        }
        // The folder dialog as it opens, in a home of its own with the folder to choose.
        QTemporaryDir home;
        QDir(home.path()).mkpath(QStringLiteral(".ferrovel"));
        QDir(home.path()).mkpath(QStringLiteral("Documents"));
        std::unique_ptr<QFileDialog> dialog(DialogFolderChooser::makeDialog(home.path().toStdString()));
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->resize(640, 420);
        dialog->show();
        QApplication::processEvents();
        const QString file = out.filePath(QStringLiteral("folder-chooser@1x.png"));
        if (!dialog->grab().save(file))
            return 1;
        QTextStream(stdout) << file << "\n";
        return 0;
    }

    QtClock clock;
    Scene scene(parser.value(stateOption), clock);
    scene.view->show();
    return app.exec();
}
