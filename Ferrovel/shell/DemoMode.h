#pragma once

#include "core/Clock.h"
#include "shell/DemoScript.h"

#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <vector>

namespace ferrovel {

// A demonstration on a temporary home: the shared folder, the settings, the support folder and the autostart
// folder all lie inside it and it is removed at exit, so nothing of the user's is read or written. The
// shared folder holds a fresh setup file, as if the user had just run the setup, and the scripted stream is
// appended to its events file as the hooks would write it.
class DemoMode
{
public:
    // Makes the temporary home and points every location at it. Call before anything reads a location
    // (before the application object exists). Nothing when the folder cannot be made.
    static std::unique_ptr<DemoMode> prepare();
    ~DemoMode();

    const std::filesystem::path& home() const { return home_; }

    // Starts appending the script's lines on their schedule.
    void start(Clock& clock);
    // How many lines were written so far.
    std::size_t written() const { return next_; }

private:
    DemoMode() = default;
    void writeDue();

    QTemporaryDir dir_;
    std::filesystem::path home_;
    Clock* clock_ = nullptr;
    std::unique_ptr<Timer> timer_;
    std::vector<DemoStep> steps_;
    Ms startedAt_ = 0;
    std::size_t next_ = 0;
};

} // namespace ferrovel
