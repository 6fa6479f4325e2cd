// The setup script with each combination of coding agents installed and not: hooks only for the agents
// that are there, nothing created for the others, and after --uninstall the home as it was, byte for byte.

#include "ClaudeSettings.h"
#include "HookTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

using namespace ferrovel::test;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::string script()
{
    return shareDir() + "/setup/install.sh";
}

// Everything under `home` but the shared folder and our backups: folders, files with their bytes, links.
std::map<std::string, std::string> snapshot(const fs::path& home)
{
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(home); it != fs::recursive_directory_iterator(); ++it) {
        const auto relative = fs::relative(it->path(), home).string();
        if (relative == ".ferrovel" || relative.starts_with("fakebin")) {
            it.disable_recursion_pending();
            continue;
        }
        if (relative.ends_with(".ferrovel-backup"))
            continue;
        // Where fish is installed, its hook's setup makes fish's own folders as fish itself does on its
        // first start; they are fish's, and stay. This test is about the agents.
        if (relative == ".config/fish" || relative == ".local/share/fish") {
            it.disable_recursion_pending();
            continue;
        }
        if ((relative == ".config" || relative == ".local" || relative == ".local/share")
            && it->is_directory())
            continue;
        if (it->is_symlink())
            out[relative] = "link " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            out[relative] = "folder";
        else
            out[relative] = "file " + readText(it->path().string());
    }
    return out;
}

// How an agent is there: not at all, only its program on PATH (never run: no folder yet), or only its
// folder, with a settings file of the user's in it.
enum class Presence { absent, program, folder };

struct Agent
{
    const char* id;
    const char* folder;
    const char* userSettings; // relative to the folder: a file of the user's there
    std::size_t events; // how many events its hooks cover
};

const Agent agents[] = {
    {"claude", ".claude", "settings.json", ferrovel::ClaudeSettings::eventsFor(std::nullopt).size()},
    {"copilot", ".copilot", "config.json", 11},
    {"qwen", ".qwen", "settings.json", 12},
};

} // namespace

TEST(AgentSetup, EachCombinationOfAgentsInstallsOnlyWhatIsThereAndUninstallsExactly)
{
    for (int subset = 0; subset < 8; ++subset) {
        // Every set of agents present, each one found by its program in some sets and by its folder in
        // others.
        Presence presence[3];
        for (int i = 0; i < 3; ++i)
            presence[i] = !(subset & (1 << i)) ? Presence::absent
                : (subset + i) % 2 == 0        ? Presence::program
                                               : Presence::folder;
        std::string label;
        for (int i = 0; i < 3; ++i)
            label += std::string(agents[i].id) + "="
                + (presence[i] == Presence::absent         ? "absent "
                        : presence[i] == Presence::program ? "program "
                                                           : "folder ");
        SCOPED_TRACE(label);

        TempDir homeDir;
        const fs::path home = homeDir.path();
        const std::string bin = (home / "fakebin").string();
        fs::create_directories(bin);
        writeText((home / ".zshrc").string(), "export EDITOR=vi\n");
        for (int i = 0; i < 3; ++i) {
            const Agent& a = agents[i];
            if (presence[i] == Presence::program) {
                writeText(bin + "/" + a.id, "#!/bin/sh\necho '9.9.9'\n");
                ::chmod((bin + "/" + a.id).c_str(), 0755);
            } else if (presence[i] == Presence::folder) {
                writeText((home / a.folder / a.userSettings).string(),
                    "{\n    \"theme\": \"dark\",\n    \"hooks\": {\"Stop\": [{\"hooks\": [{\"type\": "
                    "\"command\", "
                    "\"command\": \"notify-send done\"}]}]}\n}\n");
            }
        }
        const auto before = snapshot(home);
        const auto env = userEnvironment(home.string(), {"PATH=" + bin + ":/usr/bin:/bin"});

        for (int pass = 0; pass < 2; ++pass) {
            const auto setup = run({script()}, env);
            ASSERT_EQ(setup.status, 0) << setup.out << setup.err;
            const json record = json::parse(readText((home / ".ferrovel/setup.json").string()));
            for (int i = 0; i < 3; ++i) {
                const Agent& a = agents[i];
                SCOPED_TRACE(a.id);
                const bool there = presence[i] != Presence::absent;
                EXPECT_EQ(record["agents"][a.id], there ? "installed" : "absent");
                if (!there) {
                    EXPECT_FALSE(exists((home / a.folder).string())) << "nothing created for an absent agent";
                    EXPECT_NE(setup.out.find("not installed"), std::string::npos) << setup.out;
                    continue;
                }
                const std::string file = a.id == std::string("copilot")
                    ? (home / a.folder / "hooks/ferrovel.json").string()
                    : (home / a.folder / "settings.json").string();
                const json hooks = json::parse(readText(file))["hooks"];
                const std::string word = a.id == std::string("claude") ? "" : std::string(" ") + a.id;
                std::size_t ours = 0;
                for (const auto& [event, groups] : hooks.items())
                    for (const auto& group : groups) {
                        const auto& handlers
                            = group.contains("hooks") ? group["hooks"] : json::array({group});
                        for (const auto& h : handlers) {
                            const std::string command = h.value("command", h.value("bash", ""));
                            ours += command.find(binDir() + "/ferrovel-hook'" + word) != std::string::npos;
                        }
                    }
                EXPECT_EQ(ours, a.events) << "one entry per event, and one only after a second setup";
            }
            EXPECT_EQ(record["claude"], presence[0] != Presence::absent);
        }

        const auto removed = run({script(), "--uninstall"}, env);
        ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
        EXPECT_EQ(snapshot(home), before);
    }
}

TEST(AgentSetup, AnAgentWhoseSettingsCannotBeReadIsRecordedAsFailedAndTheOthersGoIn)
{
    TempDir homeDir;
    const fs::path home = homeDir.path();
    const std::string broken = "{\n  // comments are not JSON\n  \"model\": \"x\"\n}\n";
    writeText((home / ".qwen/settings.json").string(), broken);
    fs::create_directories(home / ".copilot/hooks");
    const std::string theirs
        = R"({"version":1,"hooks":{"agentStop":[{"type":"command","bash":"notify-send"}]}})";
    writeText((home / ".copilot/hooks/ferrovel.json").string(), theirs);
    fs::create_directories(home / ".claude");
    const auto env = userEnvironment(home.string(), {"PATH=/usr/bin:/bin"});

    const auto setup = run({script()}, env);
    EXPECT_EQ(setup.status, 1);
    EXPECT_NE(setup.err.find("the Qwen Code hooks could not be added"), std::string::npos) << setup.err;
    EXPECT_NE(setup.err.find("hooks Ferrovel did not write"), std::string::npos) << setup.err;
    const json record = json::parse(readText((home / ".ferrovel/setup.json").string()));
    EXPECT_EQ(record["agents"].dump(),
        R"({"claude":"installed","codex":"absent","copilot":"failed","gemini":"absent","opencode":"absent","qwen":"failed"})");
    EXPECT_EQ(readText((home / ".qwen/settings.json").string()), broken);
    EXPECT_EQ(readText((home / ".copilot/hooks/ferrovel.json").string()), theirs);
    EXPECT_FALSE(exists((home / ".qwen/settings.json.ferrovel-backup").string()));

    // Uninstalling leaves files that are not ours alone, and says so.
    const auto removed = run({script(), "--uninstall"}, env);
    EXPECT_EQ(removed.status, 1);
    EXPECT_EQ(readText((home / ".copilot/hooks/ferrovel.json").string()), theirs);
    EXPECT_FALSE(exists((home / ".claude/settings.json").string()));
}
