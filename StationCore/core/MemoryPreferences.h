/*
 * Holds every value in a map keyed by name, together with the kind it was written with. Typed
 * reads convert between kinds, while readStoredInteger still tells a stored integer apart from the
 * same number written another way.
 */
#pragma once

#include "core/Preferences.h"

#include <map>
#include <variant>

namespace ferrovel {

// The in-memory twin of the preferences store, for tests and for runs that must not touch the user's.
class MemoryPreferences final : public Preferences
{
public:
    using Value = std::variant<double, std::int64_t, bool, std::string>;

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

private:
    // The stored value under key, or null when the key holds nothing; the pointer stays valid
    // until that key is removed.
    const Value* find(const std::string& key) const;
    // std::less<> makes the comparator transparent, so lookups need not build a key of their own
    // type.
    std::map<std::string, Value, std::less<>> values_;
};

} // namespace ferrovel
