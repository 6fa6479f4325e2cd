#pragma once

#include "core/MenuIconState.h"

#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>

class QPainter;

namespace ferrovel::MenuBarIcon {

// The icon is a 22 × 16 railway ticket. Every rectangle below is symmetric about the horizontal centre
// line y = 8, so the same numbers hold whether y grows upwards or downwards; Qt draws with y down.
inline constexpr QSizeF size {22.0, 16.0};
inline constexpr QRectF numberBox {13.0, 2.8, 5.5, 10.4};
inline constexpr QRectF glyphRect {3.3, 2.6, 9.0, 10.8};

QColor orange();
QColor orangeInk();
QColor red();
QColor redInk();

// How a ticket looks: a line drawing in the caller's ink, or a filled ticket in its own colours.
enum class Look { line, needsYou, cancelled };

struct Ticket
{
    Look look = Look::line;
    // The platform number shown on the right; a faint dash on a line ticket without one.
    std::optional<std::int64_t> number;

    bool operator==(const Ticket&) const = default;
};

// The ticket a state shows: running and idle are line tickets (idle and a running train without a
// platform number look the same), needsYou is orange, cancelled is red.
Ticket ticketFor(const MenuIconState& state);

// Draws the ticket into the 22 × 16 box at the painter's origin. ink is used for line tickets only.
void drawTicket(QPainter& painter, const Ticket& ticket, const QColor& ink);

// Draws the icon of state into the painter's current box; nothing without a painter.
void draw(QPainter* painter, const MenuIconState& state, const QColor& ink);

// Draws the first character of text scaled so that an "8" fits box, centred on its own outline.
// Nothing is drawn when there is no painter or the font has no outline for the character.
void digit(const QString& text, const QRectF& box, QPainter* ctx, const QColor& color);

// The outline of the glyph of text's first character in the digit font at size 20, if there is one.
std::optional<QPainterPath> path(const QString& text);

// An icon that draws the ticket on demand at any size and device pixel ratio, fitted and centred.
QIcon image(const Ticket& ticket, const QColor& ink = Qt::black);
// The icon of a state. Linux has no template images: line states are drawn in ink, which the caller
// picks to suit the panel; the coloured states keep their own colours. The shell sets the state's
// accessibilityText() as the tray item's tool tip, which is what screen readers read.
QIcon image(const MenuIconState& state, const QColor& ink = Qt::black);

// The ink and backing of line tickets drawn for a panel whose colour is unknown.
QColor panelInk();
QColor panelBacking();
// The tray's icon of a state. Hosts that tint icons get the symbolic icon's name (QIcon::name()); hosts
// that take pixels get a ticket that reads on any panel: line tickets in a light ink on a dark backing,
// the coloured tickets in their own colours. Always 22 × 16, centred in whatever size is asked for.
QIcon trayImage(const MenuIconState& state);

// Line states are the ones the other platform tints as template images; here panels that recolour icons
// do so for the installed symbolic icons named below. True for running and idle.
bool isTemplate(const MenuIconState& state);
// The installed symbolic icon of a line state ("ferrovel-idle-symbolic", "ferrovel-running-symbolic",
// "ferrovel-running-N-symbolic" for N 1 to 9); empty for the coloured states and for other numbers.
QString symbolicIconName(const MenuIconState& state);

// Writes the ticket as an SVG in the ink given (used at build time for the symbolic icons).
bool writeSvg(const Ticket& ticket, const QColor& ink, const QString& file);

// Writes the diagnostic sheet of every state at scales 1 and 2, on a light row and a dark row, as PNG.
// Best effort: returns false when the file could not be written and reports nothing else.
bool writeSheet(const QString& file);

} // namespace ferrovel::MenuBarIcon
