// A separate program the file tests start as a real writer or as a fresh process with its own
// executable location.
//   files-helper paths                      prints the executable-relative locations
//   files-helper events                     prints the events file the app reads
//   files-helper append FILE WRITER COUNT   appends COUNT event lines, one write(2) each, as the hooks do
#include "platform/StationPaths.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace ferrovel;

namespace {

int printPaths()
{
    const auto resources = StationPaths::resourcesDir();
    const auto clips = StationPaths::bundledClipsDir();
    const auto installed = StationPaths::installedApplication();
    std::printf("resources=%s\nclips=%s\ninstalled=%s\napp=%s\n", resources ? resources->c_str() : "",
        clips ? clips->c_str() : "", installed ? installed->c_str() : "",
        StationPaths::applicationPath().c_str());
    return 0;
}

int append(const char* file, const char* writer, long count)
{
    for (long i = 0; i < count; ++i) {
        const std::string line = "{\"v\":1,\"ts\":" + std::to_string(i) + ",\"src\":\"shell\",\"id\":\""
            + writer + "\",\"event\":\"start\"}\n";
        const int fd = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return 2;
        const ssize_t written = ::write(fd, line.data(), line.size());
        ::close(fd);
        if (written != static_cast<ssize_t>(line.size()))
            return 3;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "paths")
        return printPaths();
    if (command == "events") {
        std::printf("%s\n", StationPaths::eventsFile().c_str());
        return 0;
    }
    if (command == "append" && argc == 5)
        return append(argv[2], argv[3], std::strtol(argv[4], nullptr, 10));
    std::fprintf(stderr, "usage: files-helper paths | events | append FILE WRITER COUNT\n");
    return 64;
}
