/*
 * Defines each Theme accessor through one macro. Each converts its Palette entry once into a
 * function-local static QColor and returns a reference to it. The static lives for the whole
 * program, so the references stay valid, and C++ makes the first-call initialisation thread-safe.
 */
#include "theme/Theme.h"

#include "drawing/Palette.h"

namespace ferrovel::Theme {

// Each name must match a Palette member, because the same token names the accessor and the Palette
// entry; the #undef below keeps the macro to this file.
#define FERROVEL_THEME_COLOUR(name)                                                                          \
    const QColor& name()                                                                                     \
    {                                                                                                        \
        static const QColor colour = Palette::name.colour();                                                 \
        return colour;                                                                                       \
    }

FERROVEL_THEME_COLOUR(page)
FERROVEL_THEME_COLOUR(panel)
FERROVEL_THEME_COLOUR(chip)
FERROVEL_THEME_COLOUR(line)
FERROVEL_THEME_COLOUR(lineHi)
FERROVEL_THEME_COLOUR(text)
FERROVEL_THEME_COLOUR(soft)
FERROVEL_THEME_COLOUR(muted)
FERROVEL_THEME_COLOUR(label)
FERROVEL_THEME_COLOUR(ember)
FERROVEL_THEME_COLOUR(emberHi)
FERROVEL_THEME_COLOUR(emberBg)
FERROVEL_THEME_COLOUR(emberLn)
FERROVEL_THEME_COLOUR(emberDk)
FERROVEL_THEME_COLOUR(redBg)
FERROVEL_THEME_COLOUR(redLn)
FERROVEL_THEME_COLOUR(redTile)
FERROVEL_THEME_COLOUR(redFg)
FERROVEL_THEME_COLOUR(greenFg)
FERROVEL_THEME_COLOUR(tile)
FERROVEL_THEME_COLOUR(amber)

#undef FERROVEL_THEME_COLOUR

} // namespace ferrovel::Theme
