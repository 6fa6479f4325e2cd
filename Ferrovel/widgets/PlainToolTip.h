#pragma once

#include <QString>

namespace ferrovel {

// A tooltip that shows its text as written, line breaks kept, even when the text (a command, a name from
// the user's environment) looks like markup: Qt would otherwise render such a tooltip as rich text.
QString plainToolTip(const QString& text);

} // namespace ferrovel
