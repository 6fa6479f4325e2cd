#pragma once

// A real setup model for the card and settings tests: a private home with its own .ferrovel folder, the
// real setup file reader and folder watcher, and stand-ins only where the desktop would be asked (start at
// login, the folder dialog, the clipboard).
#include "ManualClock.h"
#include "TempDir.h"
#include "core/MemoryPreferences.h"
#include "platform/StationLog.h"
#include "platform/StationPaths.h"
#include "setup/SetupModel.h"

#include <QString>

#include <fstream>
#include <memory>

namespace ferrovel::testing {

class FakeLoginItem final : public LoginItem
{
public:
    bool enabled = false;
    // When set, every change fails with this text and the state stays as it was.
    std::optional<std::string> failure;

    bool isEnabled() const override { return enabled; }
    std::optional<std::string> set(bool on) override
    {
        if (failure)
            return failure;
        enabled = on;
        return std::nullopt;
    }
};

class FakeChooser final : public FolderChooser
{
public:
    std::function<void(std::filesystem::path)> pending;
    void choose(const std::filesystem::path&, std::function<void(std::filesystem::path)> chosen) override
    {
        pending = std::move(chosen);
    }
};

class SetupHarness
{
public:
    struct Options
    {
        bool connected = true;
        bool needsMove = false;
        // The version of the setup file to write, or 0 for none.
        int setupVersion = 2;
        bool loginEnabled = false;
    };

    SetupHarness(ManualClock& clock, Options options)
        : log(home / "ferrovel.log", [] { return Ms {1'700'000'000'000}; })
    {
        std::filesystem::create_directories(home / ".ferrovel");
        login.enabled = options.loginEnabled;
        if (options.setupVersion > 0)
            writeSetup(options.setupVersion);
        SetupModel::Collaborators c {
            .clock = clock,
            .preferences = preferences,
            .log = log,
            .loginItem = login,
            .folderChooser = chooser,
            .setClipboard = [this](const QString& text) { clipboard = text; },
            .connectEvents = [] {},
            .replaySetupRowIfNeeded = [](std::optional<Ms>) {},
            // Only the place decides whether the program must be moved first.
            .appPath = options.needsMove ? std::filesystem::path("/Volumes/Ferrovel/bin/ferrovel")
                                         : std::filesystem::path("/usr/bin/ferrovel"),
            .installed = false,
            .arguments = {QStringLiteral("ferrovel"), QStringLiteral("--no-login-item")},
            .home = home.path(),
        };
        model = std::make_unique<SetupModel>(std::move(c));
        // A sandboxed process starts without the folder until the user chooses it.
        if (!options.connected)
            qputenv("FLATPAK_ID", "io.github.ferrovel.Ferrovel");
        model->start();
        if (!options.connected)
            qunsetenv("FLATPAK_ID");
    }

    ~SetupHarness() { StationPaths::setSharedDir(StationPaths::defaultSharedDir()); }

    void writeSetup(int version)
    {
        std::ofstream(home / ".ferrovel" / "setup.json")
            << "{\"setupVersion\":" << version << ",\"claude\":true,\"zsh\":true,\"at\":1700000000000}\n";
    }

    TempDir home;
    MemoryPreferences preferences;
    StationLog log;
    FakeLoginItem login;
    FakeChooser chooser;
    QString clipboard;
    std::unique_ptr<SetupModel> model;
};

} // namespace ferrovel::testing
