/*
 * Pins each Theme colour to exact opaque RGB components and checks that the tile styles and the
 * menu bar icon draw from the same palette. Theme accessors return references to colours made
 * once, so tests may hold them and compare their addresses. The icon colours are given as float
 * fractions and must round to the same 8-bit components as the theme values.
 */
#include "theme/Theme.h"

#include "QtPrinters.h"
#include "drawing/MenuBarIcon.h"
#include "tiles/TileStyle.h"

#include <gtest/gtest.h>

using namespace ferrovel;

TEST(Theme, EveryColourIsOpaqueAndExactlyItsWholeComponents)
{
    struct Case
    {
        const char* name;
        // A reference works because each accessor returns the same lasting object, as the last
        // check of this test confirms.
        const QColor& colour;
        int r, g, b;
    };
    const Case cases[] = {
        {"page", Theme::page(), 15, 16, 18},
        {"panel", Theme::panel(), 20, 21, 23},
        {"chip", Theme::chip(), 23, 24, 27},
        {"line", Theme::line(), 32, 34, 38},
        {"lineHi", Theme::lineHi(), 42, 44, 49},
        {"text", Theme::text(), 236, 232, 223},
        {"soft", Theme::soft(), 189, 184, 170},
        {"muted", Theme::muted(), 154, 149, 136},
        {"label", Theme::label(), 139, 134, 121},
        {"ember", Theme::ember(), 255, 122, 61},
        {"emberHi", Theme::emberHi(), 255, 154, 102},
        {"emberBg", Theme::emberBg(), 42, 26, 18},
        {"emberLn", Theme::emberLn(), 122, 67, 38},
        {"emberDk", Theme::emberDk(), 26, 13, 6},
        {"redBg", Theme::redBg(), 36, 20, 19},
        {"redLn", Theme::redLn(), 77, 37, 35},
        {"redTile", Theme::redTile(), 58, 29, 27},
        {"redFg", Theme::redFg(), 255, 154, 141},
        {"greenFg", Theme::greenFg(), 127, 217, 160},
        {"tile", Theme::tile(), 31, 33, 37},
        {"amber", Theme::amber(), 232, 196, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rules out a colour that matches in RGB but is held in another spec such as HSV.
        EXPECT_EQ(c.colour.spec(), QColor::Rgb);
        EXPECT_EQ(c.colour.alpha(), 255);
        EXPECT_EQ(c.colour.red(), c.r);
        EXPECT_EQ(c.colour.green(), c.g);
        EXPECT_EQ(c.colour.blue(), c.b);
        // Fractions are the components over 255 exactly, not a rounded float.
        EXPECT_EQ(c.colour.redF(), static_cast<float>(c.r / 255.0));
        EXPECT_EQ(c.colour.greenF(), static_cast<float>(c.g / 255.0));
        EXPECT_EQ(c.colour.blueF(), static_cast<float>(c.b / 255.0));
    }
    // Made once: the same object every time.
    EXPECT_EQ(&Theme::page(), &Theme::page());
}

// The tiles and the tray icon take their colours from the same table as the theme, so the colours they
// share are one and the same, and the icon's tickets keep the fractions they were drawn with.
TEST(Theme, TilesAndTrayIconShareThePalette)
{
    // Tile foregrounds and icon inks must be the very theme colours, not near copies.
    EXPECT_EQ(TileStyle::orange().fg, Theme::emberDk());
    EXPECT_EQ(MenuBarIcon::orangeInk(), Theme::emberDk());
    EXPECT_EQ(TileStyle::quiet().fg, Theme::greenFg());
    EXPECT_EQ(MenuBarIcon::redInk(), TileStyle::red().fg);
    // The dark, clock and quiet styles all share the dark style's top and bottom colours.
    for (const TileStyle* style : {&TileStyle::dark(), &TileStyle::clock(), &TileStyle::quiet()}) {
        EXPECT_EQ(style->top, TileStyle::dark().top);
        EXPECT_EQ(style->bottom, TileStyle::dark().bottom);
    }
    struct Fractions
    {
        QColor colour;
        float r, g, b;
    };
    // The tolerance is half an 8-bit step, so each fraction must round to one component: 0.541 ×
    // 255 = 137.96 means green 138, and 0.102 × 255 = 26.01 matches emberDk's red of 26.
    for (const Fractions& f : {Fractions {MenuBarIcon::orange(), 1.0f, 0.541f, 0.239f},
             Fractions {MenuBarIcon::orangeInk(), 0.102f, 0.051f, 0.024f},
             Fractions {MenuBarIcon::red(), 0.851f, 0.267f, 0.227f},
             Fractions {MenuBarIcon::redInk(), 1.0f, 0.957f, 0.933f}}) {
        SCOPED_TRACE(f.colour.name().toStdString());
        EXPECT_NEAR(f.colour.redF(), f.r, 0.5 / 255);
        EXPECT_NEAR(f.colour.greenF(), f.g, 0.5 / 255);
        EXPECT_NEAR(f.colour.blueF(), f.b, 0.5 / 255);
    }
}
