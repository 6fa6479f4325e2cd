#include "widgets/PlainToolTip.h"

namespace ferrovel {

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Rich text, so Qt takes the escaped text as written; unwrapped, as a plain tooltip would be.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace ferrovel
