#pragma once

#include <string>

namespace ferrovel {

// Where the voice writes its log lines. The application passes the station log; tests record the lines.
class LogSink
{
public:
    virtual ~LogSink() = default;
    virtual void write(const std::string& message) = 0;
};

} // namespace ferrovel
