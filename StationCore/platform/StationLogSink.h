#pragma once

#include "core/LogSink.h"
#include "platform/StationLog.h"

namespace ferrovel {

// Lets the voice write to the station log through its small log seam.
class StationLogSink final : public LogSink
{
public:
    explicit StationLogSink(StationLog& log)
        : log_(log)
    {
    }
    void write(const std::string& message) override { log_.write(message); }

    // The sink of the process-wide station log.
    static StationLogSink& shared()
    {
        static StationLogSink sink(StationLog::shared());
        return sink;
    }

private:
    StationLog& log_;
};

} // namespace ferrovel
