/*
 * Wraps a MemoryPreferences and forwards every read and write to it unchanged. Each write method
 * and remove first bumps a public counter, while reads leave it alone. A test can then check how
 * many times the code under test wrote to the store.
 */
#pragma once

#include "core/MemoryPreferences.h"

namespace ferrovel::testing {

// An in-memory store that counts the writes reaching it, as each write to the real one reaches the disk.
class CountingPreferences final : public Preferences
{
public:
    bool contains(const std::string& key) const override { return inner.contains(key); }
    double readDouble(const std::string& key) const override { return inner.readDouble(key); }
    std::int64_t readInteger(const std::string& key) const override { return inner.readInteger(key); }
    bool readBool(const std::string& key) const override { return inner.readBool(key); }
    std::optional<std::string> readData(const std::string& key) const override { return inner.readData(key); }
    std::optional<std::int64_t> readStoredInteger(const std::string& key) const override
    {
        return inner.readStoredInteger(key);
    }

    void writeDouble(const std::string& key, double value) override
    {
        ++writes;
        inner.writeDouble(key, value);
    }
    void writeInteger(const std::string& key, std::int64_t value) override
    {
        ++writes;
        inner.writeInteger(key, value);
    }
    void writeBool(const std::string& key, bool value) override
    {
        ++writes;
        inner.writeBool(key, value);
    }
    void writeData(const std::string& key, const std::string& bytes) override
    {
        ++writes;
        inner.writeData(key, bytes);
    }
    // Removing counts as a write even when the key is absent, since the counter rises before the
    // store is asked.
    void remove(const std::string& key) override
    {
        ++writes;
        inner.remove(key);
    }

    MemoryPreferences inner;
    // Public and never reset here, so a test can read it, or zero it, around a single action.
    int writes = 0;
};

} // namespace ferrovel::testing
