#pragma once

#include "TempDir.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Fixtures for the file tests: private temporary folders, whole-file reads and writes, child processes and
// bounded waits for the watcher's thread.
namespace ferrovel::testing {

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);
// One write(2) with O_APPEND, the way the hooks add a line.
void appendFile(const std::filesystem::path& path, const std::string& bytes);
unsigned fileMode(const std::filesystem::path& path);

// Waits (polling every millisecond) until done() holds or the bound runs out; the result is done().
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(30));

// Starts a program with arguments; the result is its process id.
int spawn(const std::vector<std::string>& argv);
// Waits for a child; the result is its exit status, or -1 when it did not exit normally.
int waitFor(int pid);
int run(const std::vector<std::string>& argv, std::string* output = nullptr);

int openDescriptorCount();
int threadCount();

// Runs body in a forked child that has given up root (as user and group "nobody"), so that permission
// checks apply; the result is the child's exit status. When the tests run unprivileged, body runs in a
// child as it is.
int runUnprivileged(const std::function<int()>& body);

// The directory of the running test executable (helpers are built beside it).
std::filesystem::path testBinDir();

} // namespace ferrovel::testing
