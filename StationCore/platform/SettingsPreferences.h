#pragma once

#include "core/Preferences.h"

#include <QSettings>

#include <memory>
#include <optional>
#include <string>

namespace ferrovel {

// The user's preferences store: QSettings in INI format at $XDG_CONFIG_HOME/Ferrovel/Ferrovel.ini, written
// through on every change.
//
// An INI file keeps no types: after a restart QSettings hands every number and bool back as text. So each
// value is written with its type in front ("bool:true", "int:42", "double:0.1"), and data as a byte array,
// which the format does keep. Untagged text, as a person editing the file might leave, is read by what it
// looks like.
class SettingsPreferences final : public Preferences
{
public:
    SettingsPreferences();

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

    QString fileName() const { return settings_->fileName(); }
    // Why the settings file was left alone, when it was.
    const std::optional<std::string>& refusal() const { return refusal_; }

private:
    void store(const std::string& key, const QVariant& value);
    // Writes through at once, so a crash or another process never misses a change.
    void flush();

    std::optional<std::string> refusal_;
    std::unique_ptr<QSettings> settings_;
};

} // namespace ferrovel
