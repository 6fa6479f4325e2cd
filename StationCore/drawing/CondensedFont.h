#pragma once

#include <QFont>
#include <QRawFont>

namespace ferrovel::CondensedFont {

// The condensed bold face used for the icon's digit and the flap tiles: "Nimbus Sans Narrow" Bold
// (a Helvetica Condensed cut), else DejaVu Sans Condensed Bold. Needs a QGuiApplication.
QFont font(qreal pixelSize);

// The same face as a raw font, for glyph outlines. Invalid when neither face can be found or there is no
// QGuiApplication. Loaded once per application; later calls only rescale it.
QRawFont rawFont(qreal pixelSize);

} // namespace ferrovel::CondensedFont
