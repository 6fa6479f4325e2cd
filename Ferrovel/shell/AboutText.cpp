/*
 * Builds the about box's HTML: a centred bold name, the version and, when given, a build line,
 * then a quieter paragraph of credits and privacy words. Each piece is translated under the
 * ferrovel::AboutText context.
 */
#include "shell/AboutText.h"

#include "theme/Theme.h"

#include <QCoreApplication>

namespace ferrovel {

QString AboutText::html(const QString& version, const std::optional<QString>& build)
{
    QString text = QStringLiteral("<p align=\"center\"><b style=\"font-size:15pt\">Ferrovel</b><br>");
    // The version is escaped before insertion, so a value holding < or & shows as text, not
    // markup.
    text += QCoreApplication::translate("ferrovel::AboutText", "Version %1").arg(version.toHtmlEscaped());
    if (build)
        text += QStringLiteral("<br>")
            + QCoreApplication::translate("ferrovel::AboutText", "build %1").arg(build->toHtmlEscaped());
    // The credits are secondary text, quieter than the name and the version.
    text += QStringLiteral("</p><p align=\"center\" style=\"font-size:9pt; color:%1\">")
                .arg(Theme::muted().name())
        + QCoreApplication::translate("ferrovel::AboutText", credit).toHtmlEscaped()
        + QStringLiteral("<br><br><span style=\"font-weight:500\">")
        + QCoreApplication::translate("ferrovel::AboutText", privacy).toHtmlEscaped()
        + QStringLiteral("</span></p>");
    return text;
}

} // namespace ferrovel
