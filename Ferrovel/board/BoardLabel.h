#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

namespace ferrovel {

// A plain one-line label in a given face and colour, on a transparent background.
QLabel* boardLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);

// Recolours a label made by boardLabel.
void setLabelColour(QLabel* label, const QColor& colour);

} // namespace ferrovel
