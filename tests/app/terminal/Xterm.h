#pragma once

// Real xterm windows on the test desktop, and what the window manager says about them, for the board's
// own tests there.

#include "QtEventLoop.h"

#include <QProcess>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace ferrovel::testing {

inline bool haveWindowManager()
{
    return shell("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") != std::string::npos;
}

// The window the manager calls active, as a number.
inline std::int64_t activeWindow()
{
    const std::string out = shell("xprop -root -notype _NET_ACTIVE_WINDOW 2>/dev/null");
    const auto hash = out.find("# ");
    if (hash == std::string::npos)
        return 0;
    return std::stoll(out.substr(hash + 2), nullptr, 16);
}

inline std::string slurp(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An xterm whose shell writes "<its pid> <WINDOWID>" to a file and then waits.
struct Xterm
{
    QProcess process;
    std::int64_t shellPid = 0;
    std::int64_t windowId = 0;
    std::int64_t topLevel = 0;

    Xterm(const std::string& dir, const std::string& name, const std::string& run = "exec sleep 600")
    {
        const std::string file = dir + "/" + name;
        process.start(QStringLiteral("xterm"),
            {QStringLiteral("-title"), QString::fromStdString(name), QStringLiteral("-e"),
                QStringLiteral("sh"), QStringLiteral("-c"),
                QString::fromStdString(
                    "echo $$ $WINDOWID > " + file + ".tmp && mv " + file + ".tmp " + file + "; " + run)});
        runUntil([&] { return !slurp(file).empty(); });
        std::istringstream(slurp(file)) >> shellPid >> windowId;
        // The top-level client the manager lists for this xterm.
        runUntil([&] {
            const std::string id
                = shell("xdotool search --sync --limit 1 --name '^" + name + "$' 2>/dev/null");
            topLevel = id.empty() ? 0 : std::stoll(id);
            return topLevel != 0;
        });
    }
    ~Xterm()
    {
        process.kill();
        process.waitForFinished(2000);
    }
};

} // namespace ferrovel::testing
