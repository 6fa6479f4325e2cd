#pragma once

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

// Tests of real desktop parts (sound server, session bus, notification daemon) skip where those are absent,
// but scripts/with-desktop promises them, and under it an absent part is a failure.
#define REQUIRE_DESKTOP_PART(available, what)                                                                \
    do {                                                                                                     \
        if (!(available)) {                                                                                  \
            if (std::getenv("FERROVEL_TEST_DESKTOP"))                                                        \
                FAIL() << "scripts/with-desktop should provide " what;                                       \
            GTEST_SKIP() << "no " what "; run under scripts/with-desktop";                                   \
        }                                                                                                    \
    } while (false)

#define REQUIRE_SOUND_SERVER()                                                                               \
    REQUIRE_DESKTOP_PART(std::system("pactl info >/dev/null 2>&1") == 0, "a sound server")

#define REQUIRE_NOTIFICATION_DAEMON()                                                                        \
    REQUIRE_DESKTOP_PART(std::system("dunstctl count >/dev/null 2>&1") == 0, "a notification daemon (dunst)")

namespace ferrovel::testing {

// Runs a shell command and returns its standard output.
inline std::string shell(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

} // namespace ferrovel::testing
