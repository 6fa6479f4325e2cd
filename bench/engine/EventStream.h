#pragma once

#include "core/Time.h"

#include <cstdio>
#include <string>
#include <vector>

namespace ferrovel::bench {

// A realistic mix of event lines as the hooks write them: mostly shell commands (start and stop, some
// failing, some long), with agent sessions that resume, report activity, wait, go on and stop. Every line
// is valid, the way the hooks write it.
inline std::vector<std::string> eventStream(std::size_t count)
{
    std::vector<std::string> lines;
    lines.reserve(count);
    Ms ts = 1'700'000'000'000;
    char buf[512];
    const char* commands[] = {"make -j8 all", "cargo test --workspace", "git status", "npm run build",
        "pytest -q tests/unit", "ls -la", "docker compose up -d", "vim src/main.cpp"};
    const char* activities[] = {"Reading src/engine.cpp", "Editing tests/unit/engine_test.cpp",
        "Running cargo test", "Searching for callers of parse", "Writing the plan"};
    std::size_t n = 0;
    while (lines.size() < count) {
        ++n;
        ts += 97;
        if (n % 5 != 0) {
            // A shell command: start, then stop 1 to 300 seconds later.
            const char* cmd = commands[n % 8];
            std::snprintf(buf, sizeof buf,
                R"({"v":1,"ts":%lld,"src":"shell","id":"z-%zu-%zu","event":"start","cmd":"%s","folder":"/home/user/src/project-%zu"})",
                static_cast<long long>(ts), n % 3, n, cmd, n % 7);
            lines.emplace_back(buf);
            std::snprintf(buf, sizeof buf,
                R"({"v":1,"ts":%lld,"src":"shell","id":"z-%zu-%zu","event":"stop","exit":%d})",
                static_cast<long long>(ts + 1'000 * static_cast<Ms>(n % 300)), n % 3, n, n % 11 == 0 ? 1 : 0);
            lines.emplace_back(buf);
            continue;
        }
        // An agent turn in one of a few long-lived sessions.
        const std::size_t session = n % 4;
        std::snprintf(buf, sizeof buf,
            R"({"v":1,"ts":%lld,"src":"claude","kind":"agent","id":"6f1c2a9e-%04zu-4a7b-9d2e-8c3b5f0e1a2d","event":"resume","folder":"/home/user/src/project-%zu","title":"Refactor the event intake"})",
            static_cast<long long>(ts), session, session);
        lines.emplace_back(buf);
        for (int a = 0; a < 3; ++a) {
            std::snprintf(buf, sizeof buf,
                R"({"v":1,"ts":%lld,"src":"claude","kind":"agent","id":"6f1c2a9e-%04zu-4a7b-9d2e-8c3b5f0e1a2d","event":"activity","folder":"/home/user/src/project-%zu","note":"%s"})",
                static_cast<long long>(ts + a * 2'000), session, session, activities[(n + a) % 5]);
            lines.emplace_back(buf);
        }
        std::snprintf(buf, sizeof buf,
            R"({"v":1,"ts":%lld,"src":"claude","kind":"agent","id":"6f1c2a9e-%04zu-4a7b-9d2e-8c3b5f0e1a2d","event":"wait","folder":"/home/user/src/project-%zu","note":"Claude needs your permission to use Bash"})",
            static_cast<long long>(ts + 8'000), session, session);
        lines.emplace_back(buf);
        std::snprintf(buf, sizeof buf,
            R"({"v":1,"ts":%lld,"src":"claude","kind":"agent","id":"6f1c2a9e-%04zu-4a7b-9d2e-8c3b5f0e1a2d","event":"stop","folder":"/home/user/src/project-%zu","exit":0})",
            static_cast<long long>(ts + 200'000), session, session);
        lines.emplace_back(buf);
    }
    lines.resize(count);
    return lines;
}

} // namespace ferrovel::bench
