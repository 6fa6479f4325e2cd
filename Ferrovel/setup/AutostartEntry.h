#pragma once

#include "setup/SetupModel.h"

#include <filesystem>
#include <optional>
#include <string>

namespace ferrovel {

// Start at login through XDG autostart: a desktop entry of our own in the user's autostart folder, which
// every desktop that follows the autostart rules runs at login. The file system is the only record: the
// entry is on while our file exists and neither Hidden=true nor X-GNOME-Autostart-enabled=false switches
// it off, so an entry the user disabled by hand, or a session manager's own switch, reads as off.
class AutostartEntry final : public LoginItem
{
public:
    // file: where the entry lives; executable: the absolute path its Exec line starts.
    AutostartEntry(std::filesystem::path file, std::filesystem::path executable);

    // $XDG_CONFIG_HOME/autostart/ferrovel.desktop ($HOME/.config when the variable is unset or relative).
    static std::filesystem::path defaultFile();

    // The whole desktop entry for executable, or why none can be written (a path that is not UTF-8 or
    // holds control characters has no faithful Exec line).
    struct Contents
    {
        std::string text;
        std::optional<std::string> failure;
    };
    static Contents contents(const std::filesystem::path& executable);

    // One argument of an Exec value, quoted and escaped as desktop entries require: double quotes around
    // anything holding a reserved character, a backslash before ", `, $ and \, "%%" for a literal %,
    // then the string escapes of the file format (\\, \n, \t, \r). Nothing for text no entry can carry.
    static std::optional<std::string> execArgument(const std::string& utf8);

    bool isEnabled() const override;
    std::optional<std::string> set(bool on) override;
    bool isPresent() const override;

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    std::filesystem::path executable_;
};

} // namespace ferrovel
