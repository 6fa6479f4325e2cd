/*
 * Builds a QPalette by setting the same roles in the Active, Inactive and Disabled groups. The
 * groups differ only where disabled text turns muted and inactive highlight turns lineHi.
 */
#include "theme/ThemePalette.h"

#include "drawing/Palette.h"
#include "theme/Theme.h"

namespace ferrovel::Theme {

QPalette palette(const QColor& background)
{
    // Starts from a default QPalette, so any role not set below keeps its default.
    QPalette p;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, background);
        p.setColor(group, QPalette::WindowText, off ? muted() : text());
        p.setColor(group, QPalette::Base, tile());
        p.setColor(group, QPalette::AlternateBase, panel());
        p.setColor(group, QPalette::Text, off ? muted() : text());
        p.setColor(group, QPalette::PlaceholderText, muted());
        p.setColor(group, QPalette::Button, tile());
        p.setColor(group, QPalette::ButtonText, off ? muted() : text());
        p.setColor(group, QPalette::BrightText, emberHi());
        // An inactive window's selection is toned down to lineHi; active and disabled selections
        // use emberLn.
        p.setColor(group, QPalette::Highlight, group == QPalette::Inactive ? lineHi() : emberLn());
        p.setColor(group, QPalette::HighlightedText, text());
        p.setColor(group, QPalette::Light, lineHi());
        p.setColor(group, QPalette::Midlight, line());
        p.setColor(group, QPalette::Mid, line());
        p.setColor(group, QPalette::Dark, page());
        // Shadow is read from Palette directly, as Theme has no accessor for it.
        p.setColor(group, QPalette::Shadow, Palette::shadow.colour());
        p.setColor(group, QPalette::ToolTipBase, chip());
        p.setColor(group, QPalette::ToolTipText, text());
        p.setColor(group, QPalette::Link, ember());
        p.setColor(group, QPalette::LinkVisited, emberHi());
    }
    return p;
}

} // namespace ferrovel::Theme
