#pragma once

#include "ManualClock.h"
#include "TempDir.h"
#include "core/MemoryPreferences.h"
#include "platform/StationLog.h"
#include "setup/SetupModel.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferrovel::testing {

// A login item that is only a flag, with a failure to hand out on demand.
class FakeLoginItem final : public LoginItem
{
public:
    bool isEnabled() const override { return enabled; }
    bool isPresent() const override { return present; }
    std::optional<std::string> set(bool on) override
    {
        calls.push_back(on);
        if (failure)
            return failure;
        enabled = present = on;
        return std::nullopt;
    }

    bool enabled = false;
    bool present = false;
    std::optional<std::string> failure;
    std::vector<bool> calls;
};

// Keeps the question and answers it when the test says so, as the dialog would after the user clicked.
class FakeFolderChooser final : public FolderChooser
{
public:
    void choose(
        const std::filesystem::path& startIn, std::function<void(std::filesystem::path)> chosen) override
    {
        asked.push_back(startIn);
        pending = std::move(chosen);
    }
    void answer(const std::filesystem::path& folder)
    {
        auto chosen = std::move(pending);
        pending = nullptr;
        if (chosen)
            chosen(folder);
    }

    std::vector<std::filesystem::path> asked;
    std::function<void(std::filesystem::path)> pending;
};

// Pretends to run inside a sandbox, where the shared folder counts only once the user has chosen it.
class Sandboxed
{
public:
    Sandboxed() { ::setenv("FLATPAK_ID", "io.github.ferrovel.Ferrovel", 1); }
    ~Sandboxed() { ::unsetenv("FLATPAK_ID"); }
    Sandboxed(const Sandboxed&) = delete;
    Sandboxed& operator=(const Sandboxed&) = delete;
};

// A setup model in a temporary home, on a manual clock, with an in-memory store, a real log file and
// stand-ins for the login item, the folder dialog, the clipboard and the application model.
class SetupFixture
{
public:
    SetupFixture()
        : log(dir / "ferrovel.log", [this] { return clock.nowMs(); })
    {
        std::filesystem::create_directories(home());
    }

    std::filesystem::path home() const { return dir / "home"; }
    std::filesystem::path shared() const { return home() / ".ferrovel"; }

    std::unique_ptr<SetupModel> make(bool installed = true, QStringList arguments = {})
    {
        return std::make_unique<SetupModel>(SetupModel::Collaborators {
            .clock = clock,
            .preferences = prefs,
            .log = log,
            .loginItem = login,
            .folderChooser = chooser,
            .setClipboard = [this](const QString& text) { clipboard.push_back(text); },
            .connectEvents = [this] { ++eventsConnected; },
            .replaySetupRowIfNeeded = [this](std::optional<Ms> at) { replays.push_back(at); },
            .appPath = appPath,
            .installed = installed,
            .arguments = arguments.isEmpty() ? QStringList {QStringLiteral("ferrovel")} : arguments,
            .home = home(),
        });
    }

    void writeSetup(const std::string& json) const
    {
        std::filesystem::create_directories(shared());
        std::ofstream(shared() / "setup.json", std::ios::binary) << json;
    }

    // The log's messages without their time stamps.
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> out;
        std::ifstream in(log.url());
        for (std::string line; std::getline(in, line);)
            out.push_back(line.substr(line.find(' ') + 1));
        return out;
    }

    TempDir dir;
    std::filesystem::path appPath = "/opt/Ferrovel Apps/bin/ferrovel";
    ManualClock clock;
    MemoryPreferences prefs;
    StationLog log;
    FakeLoginItem login;
    FakeFolderChooser chooser;
    std::vector<QString> clipboard;
    int eventsConnected = 0;
    std::vector<std::optional<Ms>> replays;
};

} // namespace ferrovel::testing
