/*
 * Builds plain-text labels and recolours them through their palettes rather than through style
 * sheets.
 */
#include "widgets/Label.h"

namespace ferrovel {

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent, bool wrap)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(wrap);
    setLabelColour(label, colour);
    return label;
}

void setLabelColour(QWidget* label, const QColor& colour)
{
    // Sets both text roles, so the colour holds whichever of them the label is painted with.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    label->setPalette(palette);
}

} // namespace ferrovel
