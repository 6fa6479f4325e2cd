/*
 * Thin wrappers over POSIX calls for creating folders, writing every byte, reading a bounded
 * regular file, replacing a file atomically and draining an inotify queue. Each function stands
 * alone, reports its outcome as a bool or an optional, and retries calls interrupted by a signal;
 * only writeFileAtomically builds on another, writeAll.
 */
#include "platform/FileUtil.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ferrovel::files {

bool makeFolders(const fs::path& folder)
{
    if (folder.empty())
        return false;
    struct stat st = {};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // Parents are made first by recursion and their result is ignored: mkdir below fails if one is
    // still missing. The parent != folder test ends the recursion at the root, whose parent_path
    // is itself.
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder)
        makeFolders(parent);
    if (::mkdir(folder.c_str(), 0700) == 0)
        return true;
    // Another thread or process may have made it in between.
    return errno == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::optional<std::string> readSmallFile(const fs::path& path, std::size_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st = {};
    // Checked on the opened descriptor, so the limit applies to the file actually read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    char chunk[8192];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        // The file may grow after fstat: with maxBytes 100 and 90 bytes at fstat, reads totalling
        // 110 give nothing.
        if (got < 0 || bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

bool writeFileAtomically(const fs::path& file, std::string_view bytes)
{
    // In the target's own folder, so that rename stays on one filesystem and replaces the target
    // in one step.
    std::string temp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Close runs even after a failed step, so the descriptor is never leaked; a failed close also
    // fails the write.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.c_str(), file.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

void drainInotify(int fd, const std::function<void(const inotify_event&)>& onEvent)
{
    // Room for several events with the longest names; the kernel never splits one across reads.
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each record is its header plus len name bytes, so this steps to the next record.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            onEvent(*event);
        }
    }
}

} // namespace ferrovel::files
