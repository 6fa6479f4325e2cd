#include "theme/Theme.h"

namespace ferrovel::Theme {

#define FERROVEL_THEME_COLOUR(name, r, g, b)                                                                 \
    const QColor& name()                                                                                     \
    {                                                                                                        \
        static const QColor colour(r, g, b);                                                                 \
        return colour;                                                                                       \
    }

FERROVEL_THEME_COLOUR(page, 15, 16, 18)
FERROVEL_THEME_COLOUR(panel, 20, 21, 23)
FERROVEL_THEME_COLOUR(chip, 23, 24, 27)
FERROVEL_THEME_COLOUR(line, 32, 34, 38)
FERROVEL_THEME_COLOUR(lineHi, 42, 44, 49)
FERROVEL_THEME_COLOUR(text, 236, 232, 223)
FERROVEL_THEME_COLOUR(soft, 189, 184, 170)
FERROVEL_THEME_COLOUR(muted, 154, 149, 136)
FERROVEL_THEME_COLOUR(label, 139, 134, 121)
FERROVEL_THEME_COLOUR(ember, 255, 122, 61)
FERROVEL_THEME_COLOUR(emberHi, 255, 154, 102)
FERROVEL_THEME_COLOUR(emberBg, 42, 26, 18)
FERROVEL_THEME_COLOUR(emberLn, 122, 67, 38)
FERROVEL_THEME_COLOUR(emberDk, 26, 13, 6)
FERROVEL_THEME_COLOUR(redBg, 36, 20, 19)
FERROVEL_THEME_COLOUR(redLn, 77, 37, 35)
FERROVEL_THEME_COLOUR(redTile, 58, 29, 27)
FERROVEL_THEME_COLOUR(redFg, 255, 154, 141)
FERROVEL_THEME_COLOUR(greenFg, 127, 217, 160)
FERROVEL_THEME_COLOUR(tile, 31, 33, 37)
FERROVEL_THEME_COLOUR(amber, 232, 196, 90)

#undef FERROVEL_THEME_COLOUR

} // namespace ferrovel::Theme
