#pragma once

#include "core/LogSink.h"

#include <mutex>
#include <string>
#include <vector>

// Keeps every line written, for tests to read back.
namespace ferrovel::testing {

class RecordingLog final : public ferrovel::LogSink
{
public:
    void write(const std::string& message) override
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(message);
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace ferrovel::testing
