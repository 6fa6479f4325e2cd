#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace ferrovel {

// The one place where text crosses between the core (UTF-8 std::string) and Qt (QString).
inline QString toQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string toStdString(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace ferrovel
