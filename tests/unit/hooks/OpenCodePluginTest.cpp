#include "OpenCodePlugin.h"

#include <gtest/gtest.h>

using namespace ferrovel;

TEST(OpenCodePlugin, KnowsOnlyItsOwnFileExactly)
{
    for (const std::string path :
        {"/opt/ferrovel/bin/ferrovel-hook", "/home/a b/\xC3\xA9t\xC3\xA9/ferrovel-hook", "ferrovel-hook"}) {
        const auto text = OpenCodePlugin::text(path);
        EXPECT_EQ(OpenCodePlugin::ourBinary(text), path);
        // Any change by the user makes it theirs.
        EXPECT_FALSE(OpenCodePlugin::ourBinary(text + "\n"));
        EXPECT_FALSE(OpenCodePlugin::ourBinary("// mine\n" + text));
    }
    // Quoted so that a path cannot end the string and run as script.
    const auto text = OpenCodePlugin::text("/x\";process.exit(1);\"/ferrovel-hook");
    EXPECT_NE(text.find(R"("/x\";process.exit(1);\"/ferrovel-hook")"), std::string::npos);
    EXPECT_FALSE(OpenCodePlugin::ourBinary(text)); // not a path our setup writes back plainly
    EXPECT_FALSE(OpenCodePlugin::ourBinary(OpenCodePlugin::text("/usr/bin/other-program")));
    EXPECT_FALSE(OpenCodePlugin::ourBinary(""));
}
