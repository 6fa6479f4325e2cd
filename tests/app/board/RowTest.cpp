/*
 * Checks the look and behaviour of single board rows. `statusLook` is checked against a table of
 * colours, opacity and blink per status, and `Card::paintBox` must draw the same pixels when only
 * part of a row is repainted. The row views are checked for their first line and accessible name,
 * the blink of a waiting agent and the opacity of finished runs. The rest covers which tiles flip
 * and when, and how rows fade in, fade out and slide. Most tests set rows through `ui`, show the
 * board, and advance the test clock to step the animations.
 */
#include "BoardFixture.h"
#include "QtPrinters.h"
#include "board/Card.h"
#include "board/RowList.h"
#include "board/RowView.h"
#include "board/StatusLook.h"
#include "board/Table.h"
#include "theme/Theme.h"
#include "tiles/FlapTile.h"
#include "tiles/LayerBlink.h"
#include "tiles/TileRow.h"

#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QPainter>

using namespace ferrovel;
using namespace ferrovel::testing;

// Each status maps to one expected style, and its text must equal the status's raw value.
TEST(StatusLook, RowFollowsTheStatus)
{
    struct Case
    {
        TrainStatus status;
        // Row fill and border, platform text, status tile top and text, sub-line text, then
        // opacity and whether the word blinks.
        QColor bg, line, platformFg, statusTop, statusFg, subFg;
        qreal opacity;
        bool blink;
    };
    // Statuses without a colour of their own use the dark tile's top and text colour.
    const QColor darkTop = TileStyle::dark().top;
    const QColor darkFg = TileStyle::dark().fg;
    const Case cases[] = {
        {TrainStatus::ferrovel, Theme::emberBg(), Theme::emberLn(), TileStyle::orange().fg,
            TileStyle::orange().top, TileStyle::orange().fg, QColor(255, 180, 143), 1.0, true},
        {TrainStatus::cancelled, Theme::redBg(), Theme::redLn(), QColor(255, 138, 124), TileStyle::red().top,
            TileStyle::red().fg, Theme::muted(), 1.0, false},
        {TrainStatus::departed, Theme::panel(), Theme::line(), darkFg, darkTop, Theme::greenFg(),
            Theme::muted(), 0.55, false},
        {TrainStatus::stopped, Theme::panel(), Theme::line(), darkFg, darkTop, Theme::muted(), Theme::muted(),
            0.6, false},
        {TrainStatus::boarding, Theme::panel(), Theme::line(), darkFg, darkTop, QColor(255, 210, 122),
            Theme::muted(), 1.0, false},
        {TrainStatus::onTime, Theme::panel(), Theme::line(), darkFg, darkTop, darkFg, Theme::muted(), 1.0,
            false},
    };
    for (const Case& c : cases) {
        const std::string_view word = rawValue(c.status);
        EXPECT_EQ(statusLook(c.status).text, QString::fromLatin1(word.data(), qsizetype(word.size())));
        const RowStyle s = statusLook(c.status).row;
        EXPECT_EQ(s.bg, c.bg) << rawValue(c.status);
        EXPECT_EQ(s.line, c.line) << rawValue(c.status);
        EXPECT_EQ(s.platform.fg, c.platformFg) << rawValue(c.status);
        EXPECT_EQ(s.status.top, c.statusTop) << rawValue(c.status);
        EXPECT_EQ(s.status.fg, c.statusFg) << rawValue(c.status);
        EXPECT_EQ(s.subFg, c.subFg) << rawValue(c.status);
        EXPECT_EQ(s.opacity, c.opacity) << rawValue(c.status);
        EXPECT_EQ(s.blink, c.blink) << rawValue(c.status);
    }
}

// Gives the tests the first row view in list order.
class RowViewTest : public BoardTest
{
protected:
    RowView& first() { return *board->table()->rows()->views().at(0); }
};

// A partial repaint clipped to an exposed rectangle must produce the same pixels as painting the
// whole box.
TEST(RowBox, RepaintingOnlyThePartUnderTheTilesDrawsWhatTheWholeBoxDraws)
{
    // A row 1100 × 60 with radius 14; parts as a blink, a flipping tile or a corner expose them.
    const QRect row(0, 0, 1100, 60);
    // Both ratios are covered, so rounded corners and borders are compared at 1x and 2x device
    // pixels.
    for (const qreal dpr : {1.0, 2.0}) {
        for (const TrainStatus status : {TrainStatus::ferrovel, TrainStatus::onTime}) {
            const RowStyle style = statusLook(status).row;
            for (const QRect& exposed :
                {QRect(848, 13, 232, 34), QRect(20, 1, 24, 58), QRect(0, 0, 30, 30)}) {
                const auto paint = [&](bool partly) {
                    // The image is sized in device pixels and painted in logical ones through its
                    // device pixel ratio.
                    QImage image(row.size() * dpr, QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(dpr);
                    image.fill(Theme::page());
                    QPainter painter(&image);
                    if (partly) {
                        // First the whole box, as on screen, then a repaint of the part alone.
                        Card::paintBox(painter, row, 14, style.bg, style.line);
                        // The exposed part is cleared to the page colour and painted again through
                        // the `paintBox` overload that takes the exposed rectangle, while the clip
                        // keeps the rest of the box untouched.
                        painter.setClipRect(exposed);
                        painter.fillRect(exposed, Theme::page());
                        Card::paintBox(painter, row, 14, style.bg, style.line, exposed);
                    } else {
                        Card::paintBox(painter, row, 14, style.bg, style.line);
                    }
                    painter.end();
                    // Only the exposed part is compared; its logical rectangle is scaled by the
                    // ratio to select device pixels.
                    return image.copy(QRect(exposed.topLeft() * dpr, exposed.size() * dpr));
                };
                EXPECT_TRUE(paint(true) == paint(false)) << rawValue(status) << " at " << exposed.x() << ","
                                                         << exposed.y() << " at " << dpr << "x";
            }
        }
    }
}

TEST_F(RowViewTest, QuotesTheTitleOnlyWithoutADisambiguatorAndReadsAsOneElement)
{
    // With a title and no disambiguator, the first line shows the name followed by the quoted
    // title.
    BoardRow titled = row("a", TrainStatus::onTime, "claude");
    titled.title = "Fix the login form";
    BoardRow plain = row("b", TrainStatus::onTime, "claude");
    plain.title = "Fix the login form";
    // With a disambiguator the title is left out of the first line.
    plain.disambiguator = "app";
    plain.sub = "app · waiting";
    // An empty title leaves just the name.
    BoardRow empty = row("c", TrainStatus::onTime, "zsh");
    empty.title = "";
    ui.setRows({titled, plain, empty});
    shown();
    const std::vector<RowView*> views = board->table()->rows()->views();
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0]->firstLine(), QStringLiteral("claude  \"Fix the login form\""));
    EXPECT_EQ(views[1]->firstLine(), QStringLiteral("claude"));
    EXPECT_EQ(views[2]->firstLine(), QStringLiteral("zsh"));

    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(views[0]);
    ASSERT_NE(a11y, nullptr);
    // The accessible name joins name, title, platform and status, then the row's sub line after a
    // full stop.
    EXPECT_EQ(a11y->text(QAccessible::Name),
        QStringLiteral("claude, Fix the login form, platform 3, ON TIME. npm run build · ~/src/app"));
    EXPECT_EQ(a11y->childCount(), 0) << "the row's tiles and texts are not read one by one";
    // With no title, that part of the name is dropped and its comma with it.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(views[2])->text(QAccessible::Name),
        QStringLiteral("zsh, platform 3, ON TIME. npm run build · ~/src/app"));
}

// An empty platform shows a fixed placeholder character at once, with no animation.
TEST_F(RowViewTest, AnEmptyPlatformShowsAnEnDashWithoutAFlip)
{
    ui.setRows({row("a", TrainStatus::onTime, "build", "")});
    shown();
    FlapTile* platform = first().platformTile();
    EXPECT_EQ(platform->character(), QString(QChar(0x2013)));
    EXPECT_FALSE(platform->anim().has_value());
    EXPECT_EQ(platform->shownCharacter(), QString(QChar(0x2013)));
}

TEST_F(RowViewTest, AWaitingAgentBlinksOrangeUntilItRunsAgainAndThenFlipsItsWord)
{
    ui.setRows({row("a", TrainStatus::ferrovel, "claude")});
    shown();
    settle();
    RowView* view = &first();
    EXPECT_TRUE(view->blink()->isActive());
    EXPECT_EQ(view->statusTiles()->tile(0)->tileStyle(), TileStyle::orange());
    EXPECT_EQ(view->platformTile()->tileStyle(), TileStyle::orange());
    EXPECT_EQ(view->rowStyle().subFg, QColor(255, 180, 143));
    // The blink paints over the row's own fill, which lets it repaint opaquely.
    EXPECT_EQ(view->blink()->backdrop(), view->rowStyle().bg);
    EXPECT_TRUE(view->blink()->testAttribute(Qt::WA_OpaquePaintEvent))
        << "a blink frame repaints the status column alone, not the row and the board behind it";
    // Advances to 800 ms into the 1600 ms blink cycle, whatever time has passed: elapsed 300 gives
    // (2400 − 300) mod 1600 = 500 more ms, and 300 + 500 = 800.
    clock.advance((2400 - (clock.monotonicMs() - *view->blink()->blinkStart()) % 1600) % 1600);
    EXPECT_NEAR(view->blink()->opacity(), 0.4, 0.01) << "half a cycle in, the word is at its faintest";
    {
        // The tiles themselves paint at that opacity over the row: a point of the tile's upper half is
        // 40 % of the tile's orange over the row's fill just beside the tile.
        const QImage shot = view->grab().toImage();
        const qreal dpr = shot.devicePixelRatio();
        FlapTile* tile = view->statusTiles()->tile(0);
        // Both pixels are read in device pixels, the second just left of the tile on the row's
        // fill.
        const QColor inside = shot.pixelColor(tile->mapTo(view, QPoint(2, 4)) * dpr);
        const QColor beside = shot.pixelColor(tile->mapTo(view, QPoint(-1, 4)) * dpr);
        const QColor orange = TileStyle::orange().top;
        // At opacity 0.4 each channel should be 40 % tile orange and 60 % row fill, within 3
        // levels.
        EXPECT_NEAR(inside.red(), 0.4 * orange.red() + 0.6 * beside.red(), 3);
        EXPECT_NEAR(inside.green(), 0.4 * orange.green() + 0.6 * beside.green(), 3);
        EXPECT_NEAR(inside.blue(), 0.4 * orange.blue() + 0.6 * beside.blue(), 3);
    }

    ui.setRows({row("a", TrainStatus::onTime, "claude")});
    // The status change keeps the same view rather than building a new one.
    ASSERT_EQ(&first(), view) << "the row keeps its view and tiles";
    EXPECT_FALSE(view->blink()->isActive());
    // Once the agent runs again, the blink stops and the word returns to full opacity.
    EXPECT_EQ(view->blink()->opacity(), 1.0);
    EXPECT_EQ(view->statusTiles()->tile(0)->tileStyle(), TileStyle::dark());
    // F→O, E→N, R→' ', R→T, O→I, V→M, E→E stays, L→' '.
    EXPECT_TRUE(view->statusTiles()->tile(0)->anim().has_value());
    EXPECT_TRUE(view->statusTiles()->tile(1)->anim().has_value());
    EXPECT_FALSE(view->statusTiles()->tile(6)->anim().has_value()) << "an unchanged character does not flip";
    // After 500 ms the first tile has finished its flip to the new letter.
    clock.advance(500);
    EXPECT_EQ(view->statusTiles()->tile(0)->shownCharacter(), QStringLiteral("O"));
}

TEST_F(RowViewTest, FinishedRunsFadeBack)
{
    ui.setRows(
        {row("a", TrainStatus::departed), row("b", TrainStatus::stopped), row("c", TrainStatus::cancelled)});
    shown();
    settle();
    const std::vector<RowView*> views = board->table()->rows()->views();
    // The expected values follow the style table: departed 0.55, stopped 0.6, cancelled fully
    // opaque.
    const qreal expected[] = {0.55, 0.6, 1.0};
    for (std::size_t i = 0; i < views.size(); ++i) {
        EXPECT_DOUBLE_EQ(views[i]->opacity(), expected[i]);
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(views[i]->graphicsEffect());
        if (expected[i] < 1.0) {
            ASSERT_NE(effect, nullptr);
            EXPECT_DOUBLE_EQ(effect->opacity(), expected[i]);
        } else {
            EXPECT_EQ(effect, nullptr) << "an opaque row draws without an offscreen pass";
        }
    }
}

TEST_F(RowViewTest, ARowThatStaysFlipsOnlyItsChangedCharactersAndItsPulseFlipsTheStatusAgain)
{
    ui.setRows({row("a", TrainStatus::onTime)});
    shown();
    settle();
    RowView* view = &first();
    BoardRow later = row("a", TrainStatus::onTime);
    later.time = "09:42";
    ui.setRows({later});
    // Only the last of the five time tiles animates, since the new time differs from the old one
    // in its last character alone.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(view->timeTiles()->tile(i)->anim().has_value(), i == 4) << i;
    EXPECT_FALSE(view->statusTiles()->tile(0)->anim().has_value());

    // A pulse flips the status word again though the status is unchanged, and the time tiles stay
    // still.
    ui.addPulse("a");
    EXPECT_TRUE(view->statusTiles()->tile(0)->anim().has_value()) << "a new call flips the word in place";
    EXPECT_FALSE(view->timeTiles()->tile(0)->anim().has_value());
}

TEST_F(RowViewTest, FirstFlipsAreStaggeredByRow)
{
    ui.setRows({row("a", TrainStatus::onTime), row("b", TrainStatus::onTime), row("c", TrainStatus::onTime)});
    // The time is taken before showing so that animation starts can be measured from it.
    const Ms shownAt = clock.monotonicMs();
    shown();
    const std::vector<RowView*> views = board->table()->rows()->views();
    for (int i = 0; i < 3; ++i) {
        const RowView* v = views[static_cast<std::size_t>(i)];
        // Each row starts 55 ms after the one above, and within a row the second time tile starts
        // 9 ms after the first, the platform after 20 and the status after 40. The third row
        // therefore starts at 110, 119, 130 and 150.
        EXPECT_EQ(v->timeTiles()->tile(0)->anim()->start - shownAt, 55 * i);
        EXPECT_EQ(v->timeTiles()->tile(1)->anim()->start - shownAt, 55 * i + 9);
        EXPECT_EQ(v->platformTile()->anim()->start - shownAt, 55 * i + 20);
        EXPECT_EQ(v->statusTiles()->tile(0)->anim()->start - shownAt, 55 * i + 40);
    }
}

TEST_F(RowViewTest, RowsFadeInAndOutAndSlideToTheirNewPlaces)
{
    ui.setRows({row("a", TrainStatus::onTime), row("b", TrainStatus::onTime)});
    shown();
    settle();
    RowList* list = board->table()->rows();
    RowView* a = list->view("a");
    RowView* b = list->view("b");
    // One row's step is the resting y of the second slot; the first slot rests at 0.
    const int step = RowList::restingY(1);
    ASSERT_EQ(a->y(), 0);
    ASSERT_EQ(b->y(), step);

    ui.setRows({row("b", TrainStatus::onTime), row("a", TrainStatus::onTime), row("c", TrainStatus::onTime)});
    // After a reorder, existing rows keep their views and slide, while the new row fades in from
    // 0.
    EXPECT_EQ(list->view("a"), a) << "a moved row keeps its view";
    RowView* c = list->view("c");
    EXPECT_EQ(c->fade(), 0.0) << "a new row starts transparent";
    clock.advance(100);
    EXPECT_GT(a->y(), 0);
    EXPECT_LT(a->y(), step);
    EXPECT_GT(b->y(), 0);
    EXPECT_LT(b->y(), step);
    EXPECT_GT(c->fade(), 0.0);
    EXPECT_LT(c->fade(), 1.0);
    // After 1.6 s in all, the rows rest in their swapped slots, the new row is opaque and the
    // frame timer has stopped.
    clock.advance(1500);
    EXPECT_EQ(a->y(), step);
    EXPECT_EQ(b->y(), 0);
    EXPECT_EQ(c->fade(), 1.0);
    EXPECT_FALSE(list->isMoving()) << "the frame timer stops once everything rests";

    ui.setRows({row("b", TrainStatus::onTime), row("c", TrainStatus::onTime)});
    // A removed row stays in the list as leaving, at its old y, until its fade-out ends.
    EXPECT_EQ(list->leavingCount(), 1) << "the removed row fades where it stood";
    EXPECT_EQ(a->y(), step);
    clock.advance(100);
    EXPECT_LT(a->fade(), 1.0);
    clock.advance(1500);
    EXPECT_EQ(list->leavingCount(), 0);
    // Once the fade-out ends, the leaving row is gone and only the two kept views remain.
    EXPECT_EQ(list->views().size(), 2u);
}

TEST_F(RowViewTest, WithoutAnimationsRowsJumpAndAFerrovelRowStaysStill)
{
    StillStyle style;
    make();
    // The style is applied to the board and to every child after each change of rows, since new
    // rows bring new child widgets.
    board->setStyle(&style);
    for (QWidget* child : board->findChildren<QWidget*>())
        child->setStyle(&style);
    ui.setRows({row("a", TrainStatus::onTime), row("b", TrainStatus::ferrovel)});
    for (QWidget* child : board->findChildren<QWidget*>())
        child->setStyle(&style);
    board->show();
    settle();
    RowList* list = board->table()->rows();
    ui.setRows(
        {row("b", TrainStatus::ferrovel), row("a", TrainStatus::onTime), row("c", TrainStatus::onTime)});
    for (QWidget* child : board->findChildren<QWidget*>())
        child->setStyle(&style);
    // The rows sit at their new slots at once, without advancing the clock.
    EXPECT_EQ(list->view("b")->y(), 0);
    EXPECT_EQ(list->view("a")->y(), RowList::restingY(1));
    // The ferrovel row's word stays at full opacity rather than blinking.
    EXPECT_EQ(list->view("b")->blink()->opacity(), 1.0);
    EXPECT_FALSE(list->isMoving());
    // The style is removed from every widget before the local style object goes out of scope,
    // while the board may still be alive.
    board->setStyle(nullptr);
    for (QWidget* child : board->findChildren<QWidget*>())
        child->setStyle(nullptr);
}
