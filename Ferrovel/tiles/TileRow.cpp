/*
 * Keeps a row of FlapTile children in step with its settings. Each setter stores a changed value
 * and calls apply. apply grows or shrinks the tile list at its right end and splits the text into
 * cells. It then hands every tile its size, style, staggered delay, pulse and character by
 * position, updates geometry and repositions the tiles. The first row constructed installs an
 * accessibility factory that hides the tiles behind the row.
 */
#include "tiles/TileRow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace ferrovel {

namespace {

// Screen readers should read the row's label, not 20 single letters: the row reports no children and
// each tile reports itself invisible.
class RowAccessible final : public QAccessibleWidget
{
public:
    explicit RowAccessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::StaticText)
    {
    }
    // Reporting no children keeps screen readers from walking into the tiles.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

class TileAccessible final : public QAccessibleWidget
{
public:
    explicit TileAccessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::NoRole)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
};

// Qt asks each installed factory by class name, which includes the namespace; returning null
// leaves every other class to other factories.
QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("ferrovel::TileRow"))
        return new RowAccessible(static_cast<QWidget*>(object));
    if (className == QLatin1String("ferrovel::FlapTile"))
        return new TileAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

TileRow::TileRow(TileScheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , scheduler_(scheduler)
{
    // A function-local static runs the install once per process, however many rows are built.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QStringList TileRow::cells(const QString& text, int count)
{
    QStringList out;
    if (count <= 0)
        return out;
    // Upper-casing may lengthen the text (ß becomes SS), so cut after it, by user-perceived characters.
    const QString upper = text.toUpper();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, upper);
    qsizetype from = 0;
    // For example, "abc" with count 5 gives A, B, C and two blanks; "straße" with count 4 becomes
    // STRASSE and gives S, T, R, A.
    while (out.size() < count) {
        const qsizetype to = finder.toNextBoundary();
        // A negative result marks the end of the text, so empty text gives only blanks.
        if (to < 0 || to <= from)
            break;
        out.append(upper.mid(from, to - from));
        from = to;
    }
    while (out.size() < count)
        out.append(QStringLiteral(" "));
    return out;
}

void TileRow::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    apply();
}

void TileRow::setCount(int count)
{
    count = std::max(0, count);
    if (count == wanted_)
        return;
    wanted_ = count;
    apply();
}

void TileRow::setSize(TileSize size)
{
    if (size == size_)
        return;
    size_ = size;
    apply();
}

void TileRow::setTileStyle(const TileStyle& style)
{
    if (style == style_)
        return;
    style_ = style;
    apply();
}

void TileRow::setSpacing(int spacing)
{
    if (spacing == spacing_)
        return;
    spacing_ = spacing;
    apply();
}

void TileRow::setPulse(std::int64_t pulse)
{
    if (pulse == pulse_)
        return;
    pulse_ = pulse;
    apply();
}

void TileRow::setAppearDelayMs(Ms delayMs)
{
    if (delayMs == appearDelayMs_)
        return;
    appearDelayMs_ = delayMs;
    apply();
}

void TileRow::apply()
{
    // Tiles are removed and added at the right end only, so each surviving tile keeps its place
    // and state.
    while (tiles_.size() > static_cast<std::size_t>(wanted_)) {
        delete tiles_.back();
        tiles_.pop_back();
    }
    while (tiles_.size() < static_cast<std::size_t>(wanted_)) {
        auto* tile = new FlapTile(scheduler_, this);
        tiles_.push_back(tile);
    }
    // cells returns exactly wanted_ entries, since wanted_ is never negative, so at() below stays
    // in range.
    const QStringList chars = cells(text_, wanted_);
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        FlapTile* tile = tiles_[i];
        tile->setSize(size_);
        tile->setTileStyle(style_);
        // Tile i starts i × 9 ms after the row's delay: with 100 ms, tile 3 gets 127 ms.
        tile->setAppearDelayMs(saturatingAdd(appearDelayMs_, staggerMs * static_cast<Ms>(i)));
        tile->setPulse(pulse_);
        tile->setCharacter(chars.at(static_cast<qsizetype>(i)));
        // A tile added to a row on screen must be shown by hand; on a hidden row this only marks it.
        tile->setVisible(true);
    }
    updateGeometry();
    place();
}

QSize TileRow::sizeHint() const
{
    const TileMetrics m = metrics(size_);
    const int n = static_cast<int>(tiles_.size());
    if (n == 0)
        return {0, m.height};
    // For example, 20 small tiles with spacing 2 at the usual font are 20 × 22 + 19 × 2 = 478
    // wide.
    return {n * m.width + (n - 1) * spacing_, m.height};
}

void TileRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void TileRow::place()
{
    const TileMetrics m = metrics(size_);
    // Centres the tiles vertically when the row is taller than one tile; x uses the same width
    // plus spacing as sizeHint.
    const int y = (height() - m.height) / 2;
    for (std::size_t i = 0; i < tiles_.size(); ++i)
        tiles_[i]->move(static_cast<int>(i) * (m.width + spacing_), y);
}

} // namespace ferrovel
