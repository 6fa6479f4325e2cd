#include "core/BuildInfo.h"

#include "core/UpdateLink.h"

#include <gtest/gtest.h>

using namespace ferrovel;

namespace {

TEST(BuildInfo, VersionCommitAndBuildText)
{
    using D = BuildInfo::Dictionary;
    const std::string vk(BuildInfo::versionKey), ck(BuildInfo::commitKey);
    EXPECT_EQ(BuildInfo::version(D {{vk, "1.4.2"}}), "1.4.2");
    EXPECT_EQ(BuildInfo::version(D {}), "?");
    EXPECT_EQ(BuildInfo::commit(D {{ck, "a1b2c3d"}}), "a1b2c3d");
    for (const D& none : {D {}, D {{ck, ""}}, D {{ck, "unknown"}}})
        EXPECT_EQ(BuildInfo::commit(none), std::nullopt);

    EXPECT_EQ(BuildInfo::buildText("a1b2c3d-dirty"), "a1b2c3d + changes");
    EXPECT_EQ(BuildInfo::buildText("a1b2c3d"), "a1b2c3d");
    EXPECT_EQ(BuildInfo::buildText("-dirty"), " + changes");
    EXPECT_EQ(BuildInfo::buildText("dirty"), "dirty");
    EXPECT_EQ(BuildInfo::buildText(std::nullopt), std::nullopt);
}

TEST(BuildInfo, TheProgramKnowsItsOwnVersion)
{
    // Configured from the project; the revision may be absent (no git), but the version never is.
    const std::string version = BuildInfo::version(BuildInfo::mainInfo());
    EXPECT_NE(version, "?");
    EXPECT_FALSE(version.empty());
}

TEST(UpdateLink, OneVersionItemOnTheUpdatePath)
{
    const struct
    {
        const char* base;
        const char* version;
        const char* url;
    } cases[] = {
        {"https://example.org/update", "1.4.2", "https://example.org/update?v=1.4.2"},
        {"https://example.org/update?v=0.9&ref=x", "1.4.2", "https://example.org/update?v=1.4.2"},
        {"https://example.org/update#top", "1.4.2", "https://example.org/update?v=1.4.2#top"},
        // A version cannot smuggle in another item or a fragment.
        {"https://example.org/update", "1.0 beta&v=2#x",
            "https://example.org/update?v=1.0%20beta%26v%3D2%23x"},
        {"https://example.org/update", "", "https://example.org/update?v="},
        // No page configured: no address to open.
        {"", "1.4.2", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateLink::url(c.base, c.version), c.url);

    // The build names a page only when the packager gave one.
    const std::string configured = UpdateLink::url("1.4.2");
    if (UpdateLink::base().empty()) {
        EXPECT_EQ(configured, "");
    } else {
        EXPECT_TRUE(configured.starts_with("https://")) << configured;
        EXPECT_TRUE(configured.ends_with("/update?v=1.4.2")) << configured;
    }
}

} // namespace
