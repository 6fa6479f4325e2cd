#pragma once

#include <QAccessible>

class QWidget;

namespace ferrovel {

// Makes a widget one accessibility element with the given role whose children are not reported: a screen
// reader reads the widget's accessible name (a board row, the clock, the day's statistics) instead of
// every tile and label inside it. Call before the widget is first asked for its interface.
void markAccessibleLeaf(QWidget* widget, QAccessible::Role role = QAccessible::StaticText);

} // namespace ferrovel
