#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

namespace ferrovel {

// A plain-text label in a given face and colour, on a transparent background; with wrap it runs onto as
// many lines as its width needs. Plain text, so a name with angle brackets shows as typed.
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr,
    bool wrap = false);

// Recolours a label's text.
void setLabelColour(QWidget* label, const QColor& colour);

} // namespace ferrovel
