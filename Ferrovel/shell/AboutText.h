#pragma once

#include <QString>

#include <optional>

namespace ferrovel::AboutText {

// The credits, in this desktop's words: the other platform's name became "desktop" and "computer" here.
inline constexpr const char* credit
    = "Ferrovel: a departure board for your desktop, with a station voice that calls you when an agent "
      "needs you.";
inline constexpr const char* privacy = "No network. Your data stays on this computer.";

// The about box's rich text: the name, the version, "build …" when the build text is known, the credits.
QString html(const QString& version, const std::optional<QString>& build);

} // namespace ferrovel::AboutText
