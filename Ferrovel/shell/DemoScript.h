#pragma once

#include "core/Time.h"

#include <string>
#include <vector>

namespace ferrovel {

// One line of the demonstration, written to the events file offsetMs after the demonstration started.
struct DemoStep
{
    Ms offsetMs = 0;
    std::string line;
};

// About three minutes of a working afternoon, as the hooks would write it: a build that departs after a long
// run, a test run that fails quickly and one that fails late, an agent that works, asks a question, resumes
// and stops, and a second agent left waiting for permission. Timestamps count from start; folders lie in
// home. Steps come in the order of their offsets.
std::vector<DemoStep> demoScript(Ms start, const std::string& home);

} // namespace ferrovel
