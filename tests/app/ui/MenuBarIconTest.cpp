#include "drawing/MenuBarIcon.h"

#include "ImageProbe.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ferrovel;
using namespace ferrovel::testing;
using MenuBarIcon::Look;
using MenuBarIcon::Ticket;

namespace {

QImage renderTicket(const Ticket& ticket, QColor ink, qreal scale)
{
    QImage image = canvas(MenuBarIcon::size, scale);
    paintScaled(image, scale, [&](QPainter& p) { MenuBarIcon::drawTicket(p, ticket, ink); });
    return image;
}

QImage renderDigit(const QString& text, qreal scale)
{
    QImage image = canvas(MenuBarIcon::size, scale);
    paintScaled(
        image, scale, [&](QPainter& p) { MenuBarIcon::digit(text, MenuBarIcon::numberBox, &p, Qt::black); });
    return image;
}

// Mean difference of alpha over all pixels, 0 to 255.
double alphaDistance(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(a.pixelColor(x, y).alpha() - b.pixelColor(x, y).alpha());
    return sum / (a.width() * a.height());
}

} // namespace

TEST(MenuBarIcon, FilledTicketsUseTheirOwnColoursWithTheNotchesCutClear)
{
    constexpr qreal scale = 8;
    struct Case
    {
        Look look;
        QColor fill;
        QColor ink;
    };
    for (const Case& c : {Case {Look::needsYou, QColor(255, 138, 61), QColor(26, 13, 6)},
             Case {Look::cancelled, QColor(217, 68, 58), QColor(255, 244, 238)}}) {
        // The caller's ink must not matter for a filled ticket.
        const QImage image = renderTicket({c.look, 2}, Qt::green, scale);
        EXPECT_TRUE(near(at(image, scale, {6, 14.5}), c.fill))
            << qPrintable(at(image, scale, {6, 14.5}).name());
        EXPECT_TRUE(near(at(image, scale, {2.6, 8}), c.fill));
        EXPECT_EQ(at(image, scale, {0.3, 8}).alpha(), 0);
        EXPECT_EQ(at(image, scale, {21.7, 8}).alpha(), 0);
        // A headlight of the train, in the ticket's own ink.
        EXPECT_TRUE(near(at(image, scale, {3.3 + 3.4 * 0.9, 2.6 + 6.8 * 0.9}), c.ink, 3));
    }
}

// The ticket's edge drawn the plain way: the whole shape first, then the notches cleared out of the
// pixels with the clear blend mode, then (for a line ticket) the half circles.
QImage clearedEdge(Look look, qreal scale)
{
    QImage image = canvas(MenuBarIcon::size, scale);
    paintScaled(image, scale, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath shape;
        QRectF notches[2];
        if (look == Look::line) {
            shape.addRoundedRect(QRectF(0.7, 0.7, 20.6, 14.6), 2.6, 2.6);
            p.strokePath(shape, QPen(Qt::black, 1.4, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            notches[0] = QRectF(-2, 5.3, 5.4, 5.4);
            notches[1] = QRectF(18.6, 5.3, 5.4, 5.4);
        } else {
            shape.addRoundedRect(QRectF(0, 0, 22, 16), 3, 3);
            p.fillPath(shape, Qt::black);
            notches[0] = QRectF(-2.1, 5.9, 4.2, 4.2);
            notches[1] = QRectF(19.9, 5.9, 4.2, 4.2);
        }
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (const QRectF& n : notches)
            p.drawEllipse(n);
        p.restore();
        if (look == Look::line) {
            QPainterPath arcs;
            arcs.arcMoveTo(QRectF(-1.3, 6, 4, 4), -90);
            arcs.arcTo(QRectF(-1.3, 6, 4, 4), -90, 180);
            arcs.arcMoveTo(QRectF(19.3, 6, 4, 4), 90);
            arcs.arcTo(QRectF(19.3, 6, 4, 4), 90, 180);
            p.strokePath(arcs, QPen(Qt::black, 1.4, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        }
    });
    return image;
}

TEST(MenuBarIcon, NotchesAndCornersMatchClearingThePixels)
{
    constexpr qreal scale = 16;
    for (Look look : {Look::line, Look::needsYou}) {
        const QImage drawn = renderTicket({look, std::nullopt}, Qt::black, scale);
        const QImage cleared = clearedEdge(look, scale);
        // Filled tickets: the whole border zone, clear of the train and the number. Line tickets: the
        // notches with their half circles. (Qt's stroker draws a rounded corner about 0.05 pt thin at 45°
        // on each side, so the frame's corners, built exactly as offset arcs, are left out there.)
        int worst = 0;
        double sum = 0;
        int count = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QPointF p((x + 0.5) / scale, (y + 0.5) / scale);
                const bool border = p.y() < 2.5 || p.y() > 13.5 || p.x() < 3 || p.x() > 19;
                const bool notch = std::abs(p.y() - 8) < 4.6 && (p.x() < 3.2 || p.x() > 18.8);
                if (!(look == Look::line ? notch : border))
                    continue;
                const int diff = std::abs(drawn.pixelColor(x, y).alpha() - cleared.pixelColor(x, y).alpha());
                worst = std::max(worst, diff);
                sum += diff;
                ++count;
            }
        }
        EXPECT_LT(sum / count, 0.5) << int(look);
        EXPECT_LT(worst, 40) << int(look);
    }
}

TEST(MenuBarIcon, LineTicketsDrawInTheCallersInkWithOpenNotchesAndAFaintDash)
{
    constexpr qreal scale = 8;
    const QColor ink(200, 30, 40);
    const QImage idle = renderTicket({Look::line, std::nullopt}, ink, scale);
    EXPECT_TRUE(near(at(idle, scale, {0.3, 3}), ink)) << "frame line";
    EXPECT_EQ(at(idle, scale, {0.3, 8}).alpha(), 0) << "opening in the frame";
    EXPECT_TRUE(near(at(idle, scale, {2.6, 8}), ink)) << "half circle bulging inwards";
    EXPECT_EQ(at(idle, scale, {1.6, 8}).alpha(), 0) << "inside the half circle";
    // The dash: the ink at 40 % (premultiplied pixels, so compare alpha).
    EXPECT_NEAR(at(idle, scale, {15.75, 8}).alpha(), 0.4 * 255, 2);
    EXPECT_EQ(at(idle, scale, {15.75, 6.8}).alpha(), 0);
    EXPECT_EQ(at(idle, scale, {15.75 + 2.3, 8}).alpha(), 0);
    // Idle and running without a platform look the same.
    EXPECT_EQ(idle, renderTicket({Look::line, std::nullopt}, ink, scale));
    const QImage three = renderTicket({Look::line, 3}, ink, scale);
    EXPECT_NE(idle, three);
    EXPECT_TRUE(bounds(three, scale, [](QColor c) { return c.alpha() > 0; }).isValid());
}

TEST(MenuBarIcon, DigitsShareTheScaleOfAnEightAndAreCentredInTheBox)
{
    constexpr qreal scale = 20;
    const QRectF box = MenuBarIcon::numberBox;
    const QRectF eight = bounds(renderDigit(QStringLiteral("8"), scale), scale, opaqueEnough);
    const QRectF one = bounds(renderDigit(QStringLiteral("1"), scale), scale, opaqueEnough);
    ASSERT_TRUE(eight.isValid());
    ASSERT_TRUE(one.isValid());
    // The eight fills the box in one direction and fits it in the other.
    EXPECT_TRUE(std::abs(eight.width() - box.width()) < 0.1 || std::abs(eight.height() - box.height()) < 0.1);
    EXPECT_LE(eight.width(), box.width() + 0.1);
    EXPECT_LE(eight.height(), box.height() + 0.1);
    for (const QRectF& digit : {eight, one}) {
        EXPECT_NEAR(digit.center().x(), box.center().x(), 0.06);
        EXPECT_NEAR(digit.center().y(), box.center().y(), 0.06);
    }
    // Same scale: each drawn digit is its outline times the one factor that fits the eight.
    const QRectF rawEight = MenuBarIcon::path(QStringLiteral("8"))->boundingRect();
    const QRectF rawOne = MenuBarIcon::path(QStringLiteral("1"))->boundingRect();
    const qreal k = eight.height() / rawEight.height();
    EXPECT_NEAR(one.height(), rawOne.height() * k, 0.1);
    EXPECT_NEAR(one.width(), rawOne.width() * k, 0.1);
    EXPECT_LT(one.width(), eight.width());
}

TEST(MenuBarIcon, GlyphLookupYieldsNothingForNoCharacterOrAMissingGlyph)
{
    EXPECT_FALSE(MenuBarIcon::path(QString()).has_value());
    EXPECT_FALSE(MenuBarIcon::path(QString::fromUcs4(U"\U0001F682")).has_value());
    EXPECT_TRUE(MenuBarIcon::path(QStringLiteral("42")).has_value());
    // A missing glyph leaves the number out and draws nothing else.
    const QImage blank = renderDigit(QString::fromUcs4(U"\U0001F682"), 4);
    EXPECT_FALSE(bounds(blank, 4, [](QColor c) { return c.alpha() > 0; }).isValid());
    MenuBarIcon::digit(QStringLiteral("5"), MenuBarIcon::numberBox, nullptr, Qt::black);
}

TEST(MenuBarIcon, IconDrawsTheTicketAtTheRequestedSizeAndPixelRatio)
{
    const QIcon icon = MenuBarIcon::image({Look::line, 7});
    const QImage plain
        = icon.pixmap(QSize(44, 32), 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage sharp
        = icon.pixmap(QSize(22, 16), 2.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage expected = renderTicket({Look::line, 7}, Qt::black, 2);
    EXPECT_EQ(plain.size(), QSize(44, 32));
    EXPECT_LT(alphaDistance(plain, expected), 0.5);
    EXPECT_EQ(sharp.size(), QSize(44, 32));
    EXPECT_LT(alphaDistance(sharp, expected), 0.5);
}

TEST(MenuBarIcon, StatesMapToTicketsAndLineStatesToSymbolicIcons)
{
    struct Case
    {
        MenuIconState state;
        Ticket ticket;
        bool isTemplate;
        const char* symbolic;
    };
    const Case cases[] = {
        {MenuIconState::idle(), {Look::line, std::nullopt}, true, "ferrovel-idle-symbolic"},
        {MenuIconState::running(std::nullopt), {Look::line, std::nullopt}, true, "ferrovel-running-symbolic"},
        {MenuIconState::running(1), {Look::line, 1}, true, "ferrovel-running-1-symbolic"},
        {MenuIconState::running(9), {Look::line, 9}, true, "ferrovel-running-9-symbolic"},
        // No installed icon for other numbers: the shell falls back to the drawn pixels.
        {MenuIconState::running(0), {Look::line, 0}, true, ""},
        {MenuIconState::running(12), {Look::line, 12}, true, ""},
        {MenuIconState::needsYou(2), {Look::needsYou, 2}, false, ""},
        {MenuIconState::cancelled(std::nullopt), {Look::cancelled, std::nullopt}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state.accessibilityText());
        EXPECT_EQ(MenuBarIcon::ticketFor(c.state), c.ticket);
        EXPECT_EQ(MenuBarIcon::isTemplate(c.state), c.isTemplate);
        EXPECT_EQ(MenuBarIcon::symbolicIconName(c.state), QString::fromLatin1(c.symbolic));
    }
    // Drawing a state is drawing its ticket; without a painter nothing happens.
    QImage viaState = canvas(MenuBarIcon::size, 4);
    paintScaled(
        viaState, 4, [](QPainter& p) { MenuBarIcon::draw(&p, MenuIconState::needsYou(2), Qt::black); });
    EXPECT_EQ(viaState, renderTicket({Look::needsYou, 2}, Qt::black, 4));
    MenuBarIcon::draw(nullptr, MenuIconState::idle(), Qt::black);
}

TEST(MenuBarIcon, SymbolicIconsMadeAtBuildTimeMatchTheBitmapDrawing)
{
    const QDir dir(QStringLiteral(FERROVEL_STATUS_ICON_DIR));
    constexpr qreal scale = 8;
    for (int n = -1; n <= 9; ++n) {
        const MenuIconState state = n < 0 ? MenuIconState::idle()
            : n == 0                      ? MenuIconState::running(std::nullopt)
                                          : MenuIconState::running(n);
        const QString name = MenuBarIcon::symbolicIconName(state);
        const Ticket ticket = MenuBarIcon::ticketFor(state);
        QSvgRenderer svg(dir.filePath(name + QStringLiteral(".svg")));
        ASSERT_TRUE(svg.isValid()) << qPrintable(name);
        EXPECT_EQ(svg.viewBoxF(), QRectF(0, 0, 22, 16));
        QImage fromSvg = canvas(MenuBarIcon::size, scale);
        {
            QPainter p(&fromSvg);
            svg.render(&p, QRectF(QPointF(0, 0), fromSvg.size()));
        }
        EXPECT_LT(alphaDistance(fromSvg, renderTicket(ticket, Qt::black, scale)), 2.0) << qPrintable(name);

        // Plasma recolours the class of its stylesheet; others recolour fills, so there are no strokes.
        QFile file(dir.filePath(name + QStringLiteral(".svg")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("id=\"current-color-scheme\""))) << qPrintable(name);
        EXPECT_TRUE(text.contains(QStringLiteral(".ColorScheme-Text")));
        EXPECT_EQ(text.count(QStringLiteral("<path")),
            text.count(QStringLiteral("class=\"ColorScheme-Text\" fill=\"currentColor\"")));
        EXPECT_FALSE(text.contains(QStringLiteral("stroke")));
    }
}

// Where the tray takes our pixels, whatever the panel's colour: on black and on white, the line ticket's
// frame stands out from the panel, and the ticket keeps its 22 × 16 shape in the middle of a square.
TEST(MenuBarIcon, TrayPixelsReadOnDarkAndLightPanelsAndKeepTheTicketsShape)
{
    const auto luma = [](QColor c) { return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF(); };
    for (const qreal dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        for (const MenuIconState& state : {MenuIconState::idle(), MenuIconState::running(3)}) {
            const QIcon icon = MenuBarIcon::trayImage(state);
            EXPECT_EQ(icon.name(), MenuBarIcon::symbolicIconName(state)) << "hosts that tint find it by name";
            QImage pixels = icon.pixmap(QSize(22, 22), dpr).toImage();
            pixels.setDevicePixelRatio(1); // composed pixel for pixel below
            ASSERT_EQ(pixels.size(), QSize(22, 22) * dpr);
            for (const QColor panel : {QColor(Qt::black), QColor(Qt::white), QColor(0x2e, 0x34, 0x36)}) {
                QImage onPanel(pixels.size(), QImage::Format_ARGB32);
                onPanel.fill(panel);
                QPainter(&onPanel).drawImage(0, 0, pixels);
                // The frame's top edge at the middle of the ticket, and the inside of the ticket under it.
                const QColor frame = onPanel.pixelColor(int(11 * dpr), int((3 + 0.7) * dpr));
                const QColor inside = onPanel.pixelColor(int(11 * dpr), int((3 + 2.2) * dpr));
                EXPECT_GT(std::abs(luma(frame) - luma(inside)), 0.5) << qPrintable(panel.name());
                EXPECT_GT(
                    std::max(std::abs(luma(frame) - luma(panel)), std::abs(luma(inside) - luma(panel))), 0.3)
                    << qPrintable(panel.name());
            }
            // Centred and never stretched: the three rows above and below the ticket stay clear.
            for (int x = 0; x < pixels.width(); ++x) {
                for (const int y : {0, int(3 * dpr) - 1, int(19 * dpr), pixels.height() - 1})
                    ASSERT_EQ(pixels.pixelColor(x, y).alpha(), 0) << x << "," << y;
                ASSERT_GT(pixels.pixelColor(pixels.width() / 2, int(3 * dpr)).alpha(), 0);
            }
        }
        // The coloured tickets keep their own colours and have no name to be tinted by.
        const QIcon needsYou = MenuBarIcon::trayImage(MenuIconState::needsYou(2));
        EXPECT_TRUE(needsYou.name().isEmpty());
        EXPECT_TRUE(
            near(needsYou.pixmap(QSize(22, 22), dpr).toImage().pixelColor(int(6 * dpr), int(17.5 * dpr)),
                MenuBarIcon::orange()));
    }
}

class Sheet : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        const QString file = dir->filePath(QStringLiteral("menu-icon-sheet.png"));
        ASSERT_TRUE(MenuBarIcon::writeSheet(file));
        image = new QImage(file);
        permissions = QFile::permissions(file);
    }
    static void TearDownTestSuite()
    {
        delete image;
        delete dir;
    }
    // Sheet pixel of icon point p in column c, row r; icons at scale 2 are 352 × 256 at offset (32, 24).
    static QColor scale2(int column, int row, QPointF p)
    {
        return image->pixelColor(column * 416 + 32 + int(p.x() * 16), row * 304 + 24 + int(p.y() * 16));
    }
    static inline QTemporaryDir* dir = nullptr;
    static inline QImage* image = nullptr;
    static inline QFileDevice::Permissions permissions;
    static inline const QColor light = QColor::fromRgbF(0.914f, 0.902f, 0.882f);
    static inline const QColor dark = QColor::fromRgbF(0.165f, 0.165f, 0.176f);
};

TEST_F(Sheet, IsTwoRowsOfEightCellsWithTheLightRowOnTop)
{
    ASSERT_EQ(image->size(), QSize(3328, 608));
    EXPECT_EQ(permissions,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_TRUE(image->hasAlphaChannel());
    for (int column = 0; column < 8; ++column) {
        EXPECT_TRUE(near(image->pixelColor(column * 416 + 3, 3), light, 1));
        EXPECT_TRUE(near(image->pixelColor(column * 416 + 3, 604), dark, 1));
    }
}

TEST_F(Sheet, ScaleTwoIconsAre352By256AndScaleOneIcons176By128)
{
    // The orange ticket (column 5 at scale 2, column 4 at scale 1) reaches every edge of its box.
    struct Case
    {
        int column;
        QRect box;
    };
    for (const Case& c : {Case {5, QRect(32, 24, 352, 256)}, Case {4, QRect(120, 88, 176, 128)}}) {
        const int x0 = c.column * 416;
        const int midX = x0 + c.box.center().x();
        const int y2 = c.box.top() + c.box.height() / 4; // clear of the notches and the rounded corners
        EXPECT_TRUE(near(image->pixelColor(midX, c.box.top()), MenuBarIcon::orange(), 1));
        EXPECT_TRUE(near(image->pixelColor(midX, c.box.top() - 1), light, 1));
        EXPECT_TRUE(near(image->pixelColor(midX, c.box.bottom()), MenuBarIcon::orange(), 1));
        EXPECT_TRUE(near(image->pixelColor(midX, c.box.bottom() + 1), light, 1));
        EXPECT_TRUE(near(image->pixelColor(x0 + c.box.left(), y2), MenuBarIcon::orange(), 1));
        EXPECT_TRUE(near(image->pixelColor(x0 + c.box.left() - 1, y2), light, 1));
        EXPECT_TRUE(near(image->pixelColor(x0 + c.box.right(), y2), MenuBarIcon::orange(), 1));
        EXPECT_TRUE(near(image->pixelColor(x0 + c.box.right() + 1, y2), light, 1));
    }
}

TEST_F(Sheet, ShowsTheFillsTheNotchesTheDashAndTheDigit)
{
    for (int row = 0; row < 2; ++row) {
        const QColor bg = row == 0 ? light : dark;
        const QColor ink
            = row == 0 ? QColor::fromRgbF(0.114f, 0.114f, 0.122f) : QColor::fromRgbF(0.949f, 0.949f, 0.949f);
        EXPECT_TRUE(near(scale2(5, row, {6, 14.5}), MenuBarIcon::orange(), 1));
        EXPECT_TRUE(near(scale2(7, row, {6, 14.5}), MenuBarIcon::red(), 1));
        // Notches show the background through the coloured tickets and the line tickets alike.
        for (int column : {1, 3, 5, 7})
            EXPECT_TRUE(near(scale2(column, row, {0.2, 8}), bg, 1)) << column;
        // The idle dash: 40 % ink over the background.
        const QColor dash = scale2(1, row, {15.75, 8});
        const auto mix = [](int i, int b) { return 0.4 * i + 0.6 * b; };
        EXPECT_NEAR(dash.red(), mix(ink.red(), bg.red()), 2.5);
        EXPECT_NEAR(dash.green(), mix(ink.green(), bg.green()), 2.5);
        EXPECT_NEAR(dash.blue(), mix(ink.blue(), bg.blue()), 2.5);
    }
    // The 3 of the running ticket is centred in its box, to within one icon pixel.
    QRect inked;
    const int x0 = 3 * 416 + 32, y0 = 24;
    for (int y = y0 + int(2.8 * 16); y < y0 + int(13.2 * 16); ++y)
        for (int x = x0 + 13 * 16; x < x0 + int(18.5 * 16); ++x)
            if (image->pixelColor(x, y).lightness() < 128)
                inked |= QRect(x, y, 1, 1);
    ASSERT_FALSE(inked.isEmpty());
    EXPECT_NEAR((inked.left() + inked.right() + 1) / 2.0, x0 + 15.75 * 16, 16);
    EXPECT_NEAR((inked.top() + inked.bottom() + 1) / 2.0, y0 + 8 * 16, 16);
}

TEST(MenuBarIconSheet, AnUnwritablePlaceIsReportedQuietly)
{
    EXPECT_FALSE(MenuBarIcon::writeSheet(QStringLiteral("/nonexistent-folder/sheet.png")));
}
