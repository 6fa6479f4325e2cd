#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ferrovel {

// The per-user key–value store. Reads of a key that holds nothing give the type's zero (0, 0.0, false,
// no data); a write is visible to every later read at once and survives a restart.
class Preferences
{
public:
    virtual ~Preferences() = default;

    virtual bool contains(const std::string& key) const = 0;

    virtual double readDouble(const std::string& key) const = 0;
    virtual std::int64_t readInteger(const std::string& key) const = 0;
    virtual bool readBool(const std::string& key) const = 0;
    virtual std::optional<std::string> readData(const std::string& key) const = 0;
    // The value under key only when it was stored as a 64-bit integer; nothing otherwise.
    virtual std::optional<std::int64_t> readStoredInteger(const std::string& key) const = 0;

    virtual void writeDouble(const std::string& key, double value) = 0;
    virtual void writeInteger(const std::string& key, std::int64_t value) = 0;
    virtual void writeBool(const std::string& key, bool value) = 0;
    virtual void writeData(const std::string& key, const std::string& bytes) = 0;
    virtual void remove(const std::string& key) = 0;
};

} // namespace ferrovel
