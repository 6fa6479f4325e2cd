#pragma once

class QLayout;
class QWidget;

namespace ferrovel {

// Makes a fixed-width widget exactly as tall as its layout's content at that width, so a window or popup
// holding it grows and shrinks with what it shows. Call it when the layout asks for a new layout.
void fitHeightToContent(QWidget& widget, QLayout& layout, int width);

} // namespace ferrovel
