/*
 * Reads the style's animation duration hint for the widget; a null widget counts as animations
 * off.
 */
#include "widgets/Motion.h"

#include <QStyle>
#include <QWidget>

namespace ferrovel {

bool animationsEnabled(const QWidget* widget)
{
    return widget && widget->style()->styleHint(QStyle::SH_Widget_Animation_Duration, nullptr, widget) > 0;
}

} // namespace ferrovel
