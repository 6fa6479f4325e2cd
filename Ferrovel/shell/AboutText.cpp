#include "shell/AboutText.h"

#include "theme/Theme.h"

namespace ferrovel {

QString AboutText::html(const QString& version, const std::optional<QString>& build)
{
    QString text = QStringLiteral("<p align=\"center\"><b style=\"font-size:15pt\">Ferrovel</b><br>");
    text += QStringLiteral("Version ") + version.toHtmlEscaped();
    if (build)
        text += QStringLiteral("<br>build ") + build->toHtmlEscaped();
    // The credits are secondary text, quieter than the name and the version.
    text += QStringLiteral("</p><p align=\"center\" style=\"font-size:9pt; color:%1\">")
                .arg(Theme::muted().name())
        + QString::fromUtf8(credit).toHtmlEscaped()
        + QStringLiteral("<br><br><span style=\"font-weight:500\">")
        + QString::fromUtf8(privacy).toHtmlEscaped() + QStringLiteral("</span></p>");
    return text;
}

} // namespace ferrovel
