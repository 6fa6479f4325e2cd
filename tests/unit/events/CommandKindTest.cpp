/*
 * Checks how inferCommandKind maps a command line to build, test or plain command, ignoring letter
 * case.
 */
#include "core/CommandKind.h"

#include <gtest/gtest.h>

using ferrovel::CommandKind;
using ferrovel::inferCommandKind;

TEST(CommandKind, InfersFromTheLowerCasedCommandLine)
{
    // Words match as lower-cased substrings, test words beat build words, and an empty or absent
    // command is a plain command.
    const struct
    {
        std::optional<std::string> cmd;
        CommandKind want;
    } cases[] = {
        {"cargo test", CommandKind::test},
        {"cargo build --release", CommandKind::build},
        {"CMAKE --build .", CommandKind::build},
        {"npx JEST", CommandKind::test},
        {"python -m pytest -q", CommandKind::test},
        {"make check && make test", CommandKind::test}, // test words win
        {"./deploy-latest.sh", CommandKind::test}, // substring match, by design
        {"xcodebuild", CommandKind::build},
        {"npx tsc -p .", CommandKind::build},
        {"ls -la", CommandKind::command},
        {"", CommandKind::command},
        {std::nullopt, CommandKind::command},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inferCommandKind(c.cmd), c.want) << c.cmd.value_or("<absent>");
}
