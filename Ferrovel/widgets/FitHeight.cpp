/*
 * Sizes a widget's height from its layout at a given width.
 */
#include "widgets/FitHeight.h"

#include <QLayout>
#include <QWidget>

namespace ferrovel {

void fitHeightToContent(QWidget& widget, QLayout& layout, int width)
{
    layout.activate();
    // Layouts whose height depends on width are measured at that width; others use their size
    // hint.
    const int height
        = layout.hasHeightForWidth() ? layout.totalHeightForWidth(width) : layout.totalSizeHint().height();
    if (height != widget.height() || widget.minimumHeight() != height)
        widget.setFixedHeight(height);
}

} // namespace ferrovel
