#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace ferrovel::AboutText {

// The credits, in English; html() shows them in the user's language.
inline constexpr const char* credit = QT_TRANSLATE_NOOP("ferrovel::AboutText",
    "Ferrovel: a departure board for your desktop, with a station voice that calls you when an agent "
    "needs you.");
inline constexpr const char* privacy
    = QT_TRANSLATE_NOOP("ferrovel::AboutText", "No network. Your data stays on this computer.");

// The about box's rich text: the name, the version, "build …" when the build text is known, the credits.
QString html(const QString& version, const std::optional<QString>& build);

} // namespace ferrovel::AboutText
