/*
 * Checks how the desktop's application font size scales the board. Fonts, tile metrics, tile
 * widgets, row height and column headings are all compared. A fixture sets the application font to
 * a chosen point size for each test and puts the earlier font back in `TearDown`. At sizes up to
 * the usual one nothing changes, and a larger font grows text, tiles and rows together while the
 * headings stay lined up over their columns.
 */
#include "BoardFixture.h"
#include "board/RowList.h"
#include "board/RowView.h"
#include "board/Table.h"
#include "tiles/FlapTile.h"
#include "tiles/LayerBlink.h"
#include "tiles/TileRow.h"
#include "tiles/TileSize.h"
#include "widgets/Fonts.h"

#include <QApplication>

using namespace ferrovel;
using namespace ferrovel::testing;

namespace {

// A board built under an application font of a chosen point size; the font in use before comes back after.
class FontScaleTest : public BoardTest
{
protected:
    // Restores the font captured when the fixture was built, so later tests see the usual size.
    void TearDown() override { QApplication::setFont(saved_); }

    void usePoints(qreal points)
    {
        QFont font = saved_;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }

    // Loads one on-time row and returns its view once the board has settled.
    RowView& firstRow()
    {
        ui.setRows({row("a", TrainStatus::onTime)});
        settle();
        return *board->table()->rows()->views().at(0);
    }

private:
    // Taken at construction, before any test changes the font.
    QFont saved_ = QApplication::font();
};

} // namespace

TEST_F(FontScaleTest, TheUsualFontAndSmallerOnesKeepTheDrawnSizes)
{
    // Below and at 10 points the scale stays 1.0, so pixel sizes, letter spacing and every tile
    // size match the drawn values.
    for (const qreal points : {7.0, 9.0, 10.0}) {
        usePoints(points);
        EXPECT_EQ(Fonts::scale(), 1.0) << points;
        for (const TileSize size : {TileSize::small, TileSize::medium, TileSize::platform, TileSize::clock})
            EXPECT_EQ(metrics(size), drawnMetrics(size)) << points;
        EXPECT_EQ(Fonts::system(13).pixelSize(), 13) << points;
        EXPECT_EQ(Fonts::mono(11, QFont::Normal, 1.5).letterSpacing(), 1.5) << points;
    }
}

TEST_F(FontScaleTest, ALargerDesktopFontGrowsTheTextTheTilesAndTheRows)
{
    shown();
    firstRow();
    const int usualRow = RowView::rowHeight();

    // At 15 points the scale is 1.5: 13 px becomes 19.5, shown as 20, and letter spacing 1.5
    // becomes 2.25.
    usePoints(15);
    EXPECT_DOUBLE_EQ(Fonts::scale(), 1.5);
    EXPECT_EQ(Fonts::system(13).pixelSize(), 20); // 19.5 rounds up
    EXPECT_EQ(Fonts::mono(11, QFont::Normal, 1.5).letterSpacing(), 2.25);
    EXPECT_EQ(metrics(TileSize::medium), (TileMetrics {36, 51, 36}));

    // The board is shown again after the font change so its row is laid out under the larger font.
    shown();
    RowView& view = firstRow();
    EXPECT_EQ(view.platformTile()->size(), QSize(51, 66));
    EXPECT_EQ(view.statusTiles()->tile(0)->size(), QSize(36, 51));
    EXPECT_EQ(view.timeTiles()->tile(0)->size(), QSize(33, 48));
    // The row grows at least in proportion to the font.
    EXPECT_GE(RowView::rowHeight(), usualRow * 3 / 2);
    // The headings stand over the grown columns: STATUS starts where the status tiles do, PLAT at the
    // platform tile.
    const std::vector<int> headings = board->table()->headingX();
    EXPECT_EQ(headings[3], view.blink()->mapTo(board->table(), QPoint()).x());
    EXPECT_EQ(headings[2], view.platformTile()->mapTo(board->table(), QPoint()).x());
    EXPECT_EQ(headings[0], view.timeTiles()->mapTo(board->table(), QPoint()).x());
}
