#pragma once

#include "core/Clock.h"
#include "core/MemoryPreferences.h"
#include "core/Preferences.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace ferrovel {

// Puts a delay in front of a store whose every write goes to disk: writes are seen by every read at once,
// and reach the store together, at most once per flushMs, in one batch. Dragging a slider through a
// hundred steps so writes the store once, not a hundred times. flush() writes what is waiting at once;
// the owner calls it before the process ends, and destruction does too. Main thread.
class BufferedPreferences final : public Preferences
{
public:
    static constexpr Ms flushMs = 1000;

    BufferedPreferences(Preferences& store, Clock& clock);
    ~BufferedPreferences() override;
    BufferedPreferences(const BufferedPreferences&) = delete;
    BufferedPreferences& operator=(const BufferedPreferences&) = delete;

    bool contains(const std::string& key) const override;
    double readDouble(const std::string& key) const override;
    std::int64_t readInteger(const std::string& key) const override;
    bool readBool(const std::string& key) const override;
    std::optional<std::string> readData(const std::string& key) const override;
    std::optional<std::int64_t> readStoredInteger(const std::string& key) const override;

    void writeDouble(const std::string& key, double value) override;
    void writeInteger(const std::string& key, std::int64_t value) override;
    void writeBool(const std::string& key, bool value) override;
    void writeData(const std::string& key, const std::string& bytes) override;
    void remove(const std::string& key) override;

    // Writes every waiting change to the store now.
    void flush();
    bool hasPending() const { return !waitingValues_.empty() || !removed_.empty(); }

private:
    void schedule();
    // The store that answers a read of key: the waiting value when there is one.
    const Preferences& source(const std::string& key) const;

    Preferences& store_;
    std::unique_ptr<Timer> timer_;
    void wait(const std::string& key, MemoryPreferences::Value value);

    // The waiting values, kept twice: as written, for the store, and in the store's in-memory twin, so
    // they read back by the same rules.
    std::map<std::string, MemoryPreferences::Value, std::less<>> waitingValues_;
    MemoryPreferences waiting_;
    std::set<std::string, std::less<>> removed_;
};

} // namespace ferrovel
