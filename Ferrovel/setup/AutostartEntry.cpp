#include "setup/AutostartEntry.h"

#include "platform/FileUtil.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ferrovel {

namespace {

// A desktop entry is a few hundred bytes; a larger file at our path is not one we could have written.
constexpr std::size_t maxEntryBytes = 64 * 1024;

std::string systemText(int error)
{
    return std::strerror(error);
}

std::string failureAt(const fs::path& path, int error)
{
    return systemText(error) + " (" + path.string() + ")";
}

bool isUtf8(std::string_view bytes)
{
    // Invalid sequences decode to U+FFFD, so only valid text comes back byte for byte.
    const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QString::fromUtf8(raw).toUtf8() == raw;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Whether the [Desktop Entry] group of an entry switches it off, the way autostart implementations read
// it: Hidden=true (the standard switch) or X-GNOME-Autostart-enabled=false (GNOME's and others').
bool switchedOff(std::string_view text)
{
    bool inMainGroup = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inMainGroup || equals == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return true;
        // GLib looks for the program under its Exec word before expanding field codes, so a program
        // path with a (doubled) percent sign is never found and the entry never starts anything.
        if (key == "Exec" && value.find("%%") != std::string_view::npos)
            return true;
    }
    return false;
}

// Replaces file with bytes through a temporary file in the same folder, so a reader at login sees the old
// entry or the new one, never half of one. The system's description of the first failure, if any.
std::optional<std::string> writeAtomically(const fs::path& file, std::string_view bytes)
{
    std::string temp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return failureAt(file.parent_path(), errno);
    int error = 0;
    if (::fchmod(fd, 0600) != 0 || !files::writeAll(fd, bytes) || ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.c_str(), file.c_str()) != 0)
        error = errno;
    if (error == 0)
        return std::nullopt;
    ::unlink(temp.c_str());
    return failureAt(file, error);
}

} // namespace

AutostartEntry::AutostartEntry(fs::path file, fs::path executable)
    : file_(std::move(file))
    , executable_(std::move(executable))
{
}

fs::path AutostartEntry::defaultFile()
{
    // The XDG rules: a relative $XDG_CONFIG_HOME is invalid and is ignored.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (configHome != nullptr && configHome[0] == '/') {
        base = configHome;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home != nullptr && home[0] == '/' ? home : "/") / ".config";
    }
    return base / "autostart" / "ferrovel.desktop";
}

namespace {

// A desktop entry's plain string value: only the file format's own escapes. The path was checked by
// execArgument, so it holds no other control characters.
std::string stringValue(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

std::optional<std::string> AutostartEntry::execArgument(const std::string& utf8)
{
    if (utf8.empty() || !isUtf8(utf8))
        return std::nullopt;
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#`()";
    bool quote = false;
    std::string quoted;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Other control characters have no escape in a desktop entry's string values.
        if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7f)
            return std::nullopt;
        if (reserved.find(c) != std::string_view::npos || c == '\r')
            quote = true;
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        // Written as %%, as the format asks, a percent sign is still not found by GLib's launcher (see
        // switchedOff): such a path is refused like one the format cannot hold.
        if (c == '%')
            return std::nullopt;
        quoted += c;
    }
    if (quote)
        quoted = '"' + quoted + '"';
    // The file format's own escapes come on top of the Exec quoting: a backslash of the quoting becomes
    // two in the file, and line breaks and tabs are written as escapes.
    return stringValue(quoted);
}

AutostartEntry::Contents AutostartEntry::contents(const fs::path& executable)
{
    if (executable.empty() || !executable.is_absolute())
        return {{}, "The location of the running Ferrovel is unknown."};
    const auto program = execArgument(executable.string());
    if (!program)
        return {{}, "The location of the running Ferrovel cannot be written into a desktop entry."};
    // TryExec: once the program is removed, the session skips the entry instead of failing at every login.
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Ferrovel\n"
                       "Comment=Shows your commands and agent sessions on a departure board\n"
                       "Icon=io.github.ferrovel.Ferrovel\n"
                       "TryExec="
        + stringValue(executable.string())
        + "\n"
          "Exec="
        + *program
        + " --background\n"
          "Terminal=false\n"
          "X-GNOME-Autostart-enabled=true\n";
    return {std::move(text), std::nullopt};
}

bool AutostartEntry::isPresent() const
{
    struct stat st = {};
    return ::lstat(file_.c_str(), &st) == 0;
}

bool AutostartEntry::isEnabled() const
{
    // A FIFO, a folder or a file too large to be an entry is read as nothing, so never as on.
    const auto bytes = files::readSmallFile(file_, maxEntryBytes);
    return bytes && !switchedOff(*bytes);
}

std::optional<std::string> AutostartEntry::set(bool on)
{
    if (!on) {
        if (::unlink(file_.c_str()) != 0 && errno != ENOENT)
            return failureAt(file_, errno);
        return std::nullopt;
    }
    const Contents entry = contents(executable_);
    if (entry.failure)
        return entry.failure;
    if (files::readSmallFile(file_, maxEntryBytes) == entry.text)
        return std::nullopt;
    errno = 0;
    if (!files::makeFolders(file_.parent_path()))
        return failureAt(file_.parent_path(), errno != 0 ? errno : ENOTDIR);
    return writeAtomically(file_, entry.text);
}

} // namespace ferrovel
