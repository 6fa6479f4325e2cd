#include "platform/SettingsPreferences.h"

#include "platform/QtText.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <charconv>
#include <cmath>
#include <string_view>
#include <sys/stat.h>
#include <variant>

namespace ferrovel {

namespace {

constexpr std::string_view boolTag = "bool:";
constexpr std::string_view intTag = "int:";
constexpr std::string_view doubleTag = "double:";

struct Absent
{
};
using Stored = std::variant<Absent, bool, std::int64_t, double, std::string>;

std::optional<std::int64_t> parseInteger(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc {} || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<double> parseDouble(std::string_view text)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc {} || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<bool> parseBool(std::string_view text)
{
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    return std::nullopt;
}

// What a stored value is, from our tag, or for untagged text from its look.
Stored classify(const QVariant& value)
{
    if (!value.isValid())
        return Absent {};
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    // Values written in this process come back with their own type until a restart.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
        return static_cast<std::int64_t>(value.toLongLong());
    case QMetaType::Double:
        return value.toDouble();
    default:
        break;
    }
    if (value.typeId() != QMetaType::QString)
        return Absent {};
    const std::string text = toStdString(value.toString());
    const std::string_view view(text);
    if (view.starts_with(boolTag)) {
        if (auto b = parseBool(view.substr(boolTag.size())))
            return *b;
        return Absent {};
    }
    if (view.starts_with(intTag)) {
        if (auto i = parseInteger(view.substr(intTag.size())))
            return *i;
        return Absent {};
    }
    if (view.starts_with(doubleTag)) {
        if (auto d = parseDouble(view.substr(doubleTag.size())))
            return *d;
        return Absent {};
    }
    if (auto b = parseBool(view))
        return *b;
    if (auto i = parseInteger(view))
        return *i;
    if (auto d = parseDouble(view))
        return *d;
    return Absent {};
}

// Numbers and bools read as one another; data and unreadable text read as zero.
double asDouble(const Stored& s)
{
    if (const bool* b = std::get_if<bool>(&s))
        return *b ? 1.0 : 0.0;
    if (const auto* i = std::get_if<std::int64_t>(&s))
        return static_cast<double>(*i);
    if (const double* d = std::get_if<double>(&s))
        return *d;
    return 0.0;
}

QString tagged(std::string_view tag, std::string_view text)
{
    return toQString(std::string(tag) + std::string(text));
}

} // namespace

SettingsPreferences::SettingsPreferences()
{
    // Where QSettings keeps the user's INI file. Anything there but a regular file (or a link to one) is
    // refused before QSettings opens it: a FIFO would block its first read for ever, before the window or
    // the tray are up. The settings then live in memory for this run.
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Ferrovel/Ferrovel.ini");
    struct stat st = {};
    if (::stat(QFile::encodeName(file).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        refusal_ = "the settings file " + toStdString(file)
            + " is not a regular file (a FIFO, a device or a folder); it is left alone and the settings "
              "are not kept after this run";
        settings_ = std::make_unique<QSettings>(QString(), QSettings::IniFormat);
        return;
    }
    settings_ = std::make_unique<QSettings>(
        QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Ferrovel"), QStringLiteral("Ferrovel"));
}

bool SettingsPreferences::contains(const std::string& key) const
{
    // A value that cannot be read (a hand-edited "maybe") is no choice of the user's: callers then fall
    // back to the default, as for a key that was never set.
    return !std::holds_alternative<Absent>(classify(settings_->value(toQString(key))));
}

double SettingsPreferences::readDouble(const std::string& key) const
{
    return asDouble(classify(settings_->value(toQString(key))));
}

std::int64_t SettingsPreferences::readInteger(const std::string& key) const
{
    const Stored s = classify(settings_->value(toQString(key)));
    if (const auto* i = std::get_if<std::int64_t>(&s))
        return *i;
    const double d = asDouble(s);
    // Floats outside the integer range have no integer value; converting them would be undefined.
    if (!(d >= -9.2e18 && d <= 9.2e18))
        return 0;
    return static_cast<std::int64_t>(d);
}

bool SettingsPreferences::readBool(const std::string& key) const
{
    return asDouble(classify(settings_->value(toQString(key)))) != 0.0;
}

std::optional<std::string> SettingsPreferences::readData(const std::string& key) const
{
    Stored s = classify(settings_->value(toQString(key)));
    if (auto* bytes = std::get_if<std::string>(&s))
        return std::move(*bytes);
    return std::nullopt;
}

std::optional<std::int64_t> SettingsPreferences::readStoredInteger(const std::string& key) const
{
    const Stored s = classify(settings_->value(toQString(key)));
    if (const auto* i = std::get_if<std::int64_t>(&s))
        return *i;
    return std::nullopt;
}

void SettingsPreferences::writeDouble(const std::string& key, double value)
{
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    store(key,
        tagged(doubleTag,
            std::string_view(text, ec == std::errc {} ? static_cast<std::size_t>(end - text) : 0)));
}

void SettingsPreferences::writeInteger(const std::string& key, std::int64_t value)
{
    store(key, tagged(intTag, std::to_string(value)));
}

void SettingsPreferences::writeBool(const std::string& key, bool value)
{
    store(key, tagged(boolTag, value ? "true" : "false"));
}

void SettingsPreferences::writeData(const std::string& key, const std::string& bytes)
{
    store(key, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void SettingsPreferences::remove(const std::string& key)
{
    settings_->remove(toQString(key));
    flush();
}

void SettingsPreferences::store(const std::string& key, const QVariant& value)
{
    settings_->setValue(toQString(key), value);
    flush();
}

void SettingsPreferences::flush()
{
    settings_->sync();
    // The store is the user's alone: the file 0600, its folder 0700.
    const QString file = settings_->fileName();
    if (file.isEmpty())
        return;
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(
        QFileInfo(file).absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace ferrovel
