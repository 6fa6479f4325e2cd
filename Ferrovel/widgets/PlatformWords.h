#pragma once

#include <QString>

#include <string_view>

// The system's own sentences that name places and programs of another desktop, each with the words a
// Linux user reads instead. Views look their sentence up here, so every such change sits in one table and
// a sentence without a Linux wording is shown as it stands.
namespace ferrovel::PlatformWords {

struct Wording
{
    std::string_view original;
    std::string_view onLinux;
};

inline constexpr Wording table[] = {
    {"Paste this in Terminal. Then move Ferrovel to the Trash.",
        "Paste this in a terminal. Then remove Ferrovel."},
    {"The App Store keeps Ferrovel up to date.", "Your software store keeps Ferrovel up to date."},
};

// The Linux wording of a sentence, or the sentence itself when it needs none.
QString text(std::string_view original);

} // namespace ferrovel::PlatformWords
