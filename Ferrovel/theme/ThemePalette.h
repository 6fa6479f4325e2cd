#pragma once

#include <QColor>
#include <QPalette>

namespace ferrovel::Theme {

// A dark widget palette from the theme's colours on the given background, for our own windows whatever the
// desktop's colour scheme: the stock controls inside them (lists, pickers, editors) then match.
QPalette palette(const QColor& background);

} // namespace ferrovel::Theme
