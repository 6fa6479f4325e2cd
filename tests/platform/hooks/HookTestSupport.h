#pragma once

#include "TempDir.h"

#include <string>
#include <vector>

namespace ferrovel::test {

using ferrovel::testing::TempDir;

struct Finished
{
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs a program with exactly the environment `env`, feeding `input` on stdin. One still running after
// `timeoutMs` is killed (status 128 + 9): a guard against a hang, never a measure of speed.
Finished run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
    const std::string& input = {}, int timeoutMs = 60000);

// A minimal environment for a user whose home is `home`, in $HOME and in the user database alike (a
// database of its own through nss_wrapper, so nothing ever reaches the real home of whoever runs the tests).
std::vector<std::string> userEnvironment(const std::string& home, const std::vector<std::string>& extra = {});
// The same, with $HOME pointing away from the home the user database records, as after `sudo -E`.
std::vector<std::string> environmentWithHome(
    const std::string& accountHome, const std::string& home, const std::vector<std::string>& extra = {});

std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text);
std::vector<std::string> linesOf(const std::string& text);
bool exists(const std::string& path);
unsigned modeOf(const std::string& path);

// The build tree's bin/ and share/ferrovel/ folders.
std::string binDir();
std::string shareDir();

} // namespace ferrovel::test
