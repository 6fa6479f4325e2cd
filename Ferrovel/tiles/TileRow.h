#pragma once

#include "tiles/FlapTile.h"

#include <QStringList>
#include <QWidget>

#include <vector>

namespace ferrovel {

// A fixed-width row of tiles showing a text upper-cased, left-aligned, cut or padded with blanks to
// exactly count characters. Tiles are identified by their place: when the text changes, each tile keeps
// its state and sees only its own character change. The row has no accessible text of its own and hides
// its tiles from accessibility; the view that shows it labels it.
class TileRow : public QWidget
{
    Q_OBJECT

public:
    // Each tile's first flip comes this much after the one to its left.
    static constexpr Ms staggerMs = 9;

    explicit TileRow(TileScheduler& scheduler, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setCount(int count);
    int count() const { return static_cast<int>(tiles_.size()); }
    void setSize(TileSize size);
    void setTileStyle(const TileStyle& style);
    void setSpacing(int spacing);
    void setPulse(std::int64_t pulse);
    std::int64_t pulse() const { return pulse_; }
    void setAppearDelayMs(Ms delayMs);

    FlapTile* tile(int index) const { return tiles_.at(static_cast<std::size_t>(index)); }
    // The characters of the tiles: the text upper-cased, split into user-perceived characters, cut to
    // count and padded with blanks.
    static QStringList cells(const QString& text, int count);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    void place();

    TileScheduler& scheduler_;
    QString text_;
    int wanted_ = 0;
    TileSize size_ = TileSize::small;
    TileStyle style_ = TileStyle::dark();
    int spacing_ = 2;
    std::int64_t pulse_ = 0;
    Ms appearDelayMs_ = 0;
    std::vector<FlapTile*> tiles_;
};

} // namespace ferrovel
