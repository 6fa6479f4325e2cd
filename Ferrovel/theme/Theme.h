#pragma once

#include <QColor>

// The application's dark, warm palette. Every colour is opaque sRGB, built from whole 0–255 components
// (QColor keeps them exactly: redF() of page() is 15/255).
namespace ferrovel::Theme {

const QColor& page();
const QColor& panel();
const QColor& chip();
const QColor& line();
const QColor& lineHi();
const QColor& text();
const QColor& soft();
const QColor& muted();
const QColor& label();
const QColor& ember();
const QColor& emberHi();
const QColor& emberBg();
const QColor& emberLn();
const QColor& emberDk();
const QColor& redBg();
const QColor& redLn();
const QColor& redTile();
const QColor& redFg();
const QColor& greenFg();
const QColor& tile();
const QColor& amber();

} // namespace ferrovel::Theme
