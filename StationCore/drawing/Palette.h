#pragma once

#include <QColor>

#include <cstdint>

namespace ferrovel::Palette {

// An opaque sRGB colour from whole 0–255 components, which QColor keeps exactly.
struct Rgb
{
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;

    QColor colour() const { return QColor(r, g, b); }
};

// A colour laid over others: its alpha is a fraction, as QColor keeps it.
struct Rgba
{
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    float alpha;

    QColor colour() const
    {
        QColor c(r, g, b);
        c.setAlphaF(alpha);
        return c;
    }
};

// Every colour of the application, written once. The theme's named colours, the tile styles and the tray
// icon's tickets all take theirs from this table, so a colour changed here changes everywhere it is used.

// The theme: surfaces, borders and text of the windows.
inline constexpr Rgb page {15, 16, 18};
inline constexpr Rgb panel {20, 21, 23};
inline constexpr Rgb chip {23, 24, 27};
inline constexpr Rgb line {32, 34, 38};
inline constexpr Rgb lineHi {42, 44, 49};
inline constexpr Rgb text {236, 232, 223};
inline constexpr Rgb soft {189, 184, 170};
inline constexpr Rgb muted {154, 149, 136};
inline constexpr Rgb label {139, 134, 121};
inline constexpr Rgb ember {255, 122, 61};
inline constexpr Rgb emberHi {255, 154, 102};
inline constexpr Rgb emberBg {42, 26, 18};
inline constexpr Rgb emberLn {122, 67, 38};
inline constexpr Rgb emberDk {26, 13, 6};
inline constexpr Rgb redBg {36, 20, 19};
inline constexpr Rgb redLn {77, 37, 35};
inline constexpr Rgb redTile {58, 29, 27};
inline constexpr Rgb redFg {255, 154, 141};
inline constexpr Rgb greenFg {127, 217, 160};
inline constexpr Rgb tile {31, 33, 37};
inline constexpr Rgb amber {232, 196, 90};
// Black, for the widget palette's shadow.
inline constexpr Rgb shadow {0, 0, 0};

// The inks and fills that mark a status: the waiting agent's warm text (its row's second line, the NEEDS YOU
// caption) and the edge of its counter, the cancelled platform's character, BOARDING's status word.
inline constexpr Rgb emberSoft {255, 180, 143};
inline constexpr Rgb emberEdge {90, 50, 32};
inline constexpr Rgb redSoft {255, 138, 124};
inline constexpr Rgb amberSoft {255, 210, 122};

// The board's small buttons, at rest and pressed.
inline constexpr Rgb buttonFill {20, 20, 22};
inline constexpr Rgb buttonFillDown {30, 30, 33};

// The LED marquee's characters and the glow around them.
inline constexpr Rgb marqueeInk {255, 166, 77};
inline constexpr Rgba marqueeGlow {255, 150, 61, 0.5f};

// The knob of switches and sliders, and the soft shadow under it.
inline constexpr Rgb knob {255, 255, 255};
inline constexpr Rgba knobShadow {0, 0, 0, 77 / 255.0f};

// The split-flap tiles: the halves of a dark tile and its characters, the orange and red tiles. The orange
// tile's character is emberDk, the quiet one's greenFg.
inline constexpr Rgb flapTop {35, 35, 38};
inline constexpr Rgb flapBottom {28, 28, 31};
inline constexpr Rgb flapInk {216, 211, 198};
inline constexpr Rgb clockInk {243, 234, 210};
inline constexpr Rgb orangeTop {255, 138, 74};
inline constexpr Rgb orangeBottom {242, 118, 58};
inline constexpr Rgb redTop {201, 58, 47};
inline constexpr Rgb redBottom {180, 50, 42};
// Characters on red, on the red tile and on the red ticket alike.
inline constexpr Rgb redInk {255, 244, 238};
// The hinge line across every tile and the faint gleam on its top edge.
inline constexpr Rgba flapHinge {9, 9, 10, 0.9f};
inline constexpr Rgba flapGleam {255, 255, 255, 0.05f};

// The tray icon's filled tickets; their lines and digits are emberDk on orange and redInk on red.
inline constexpr Rgb ticketOrange {255, 138, 61};
inline constexpr Rgb ticketRed {217, 68, 58};
// The outline ticket on a tray panel of unknown colour: light lines on a dark, nearly opaque backing.
inline constexpr Rgb trayPanelInk {0xf4, 0xf4, 0xf2};
inline constexpr Rgba trayPanelBacking {0x16, 0x17, 0x19, 0xe6 / 255.0f};

} // namespace ferrovel::Palette
