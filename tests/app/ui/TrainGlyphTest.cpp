#include "drawing/TrainGlyph.h"

#include "ImageProbe.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace ferrovel;
using namespace ferrovel::testing;

TEST(TrainGlyph, ScaleKeepsTheProportionsAndFitsTheRectangle)
{
    struct Case
    {
        QRectF rect;
        qreal k;
    };
    for (const Case& c : {Case {{0, 0, 20, 12}, 1.0}, Case {{3.3, 2.6, 9, 10.8}, 0.9},
             Case {{0, 0, 10, 30}, 1.0}, Case {{0, 0, 0, 12}, 0.0}})
        EXPECT_DOUBLE_EQ(TrainGlyph::scaleFor(c.rect), c.k) << c.rect.width() << "x" << c.rect.height();
}

TEST(TrainGlyph, IsCentredUprightAndTenWideInAWideRectangle)
{
    constexpr qreal scale = 20;
    QImage image = canvas({20, 12}, scale);
    paintScaled(image, scale, [](QPainter& p) { TrainGlyph::draw(p, QRectF(0, 0, 20, 12), Qt::black, 0); });
    // The body spans x 1.5 to 8.5 of the view box, plus half the 1.1 line on each side; placed at x 5.
    const QRectF ink = bounds(image, scale, opaqueEnough);
    EXPECT_NEAR(ink.left(), 5 + 1.5 - 0.55, 0.1);
    EXPECT_NEAR(ink.right(), 5 + 8.5 + 0.55, 0.1);
    EXPECT_NEAR(ink.top(), 0.8 - 0.55, 0.1);
    EXPECT_NEAR(ink.bottom(), 11.2 + 0.55, 0.1);
    // Upright: the headlights sit in the lower half of the body, the legs below it.
    EXPECT_TRUE(opaqueEnough(at(image, scale, {5 + 3.4, 6.8})));
    EXPECT_FALSE(opaqueEnough(at(image, scale, {5 + 3.4, 12 - 6.8})));
}

// The thickness of the windscreen line where it crosses the glyph's centre column.
static qreal windscreenThickness(qreal minLine)
{
    constexpr qreal scale = 40;
    const QRectF rect(3.3, 2.6, 9, 10.8);
    QImage image = canvas({16, 16}, scale);
    paintScaled(image, scale, [&](QPainter& p) { TrainGlyph::draw(p, rect, Qt::black, minLine); });
    const int x = int(rect.center().x() * scale);
    const qreal lineY = rect.top() + 4.4 * 0.9;
    int run = 0;
    for (int y = int((lineY - 1.5) * scale); y <= int((lineY + 1.5) * scale); ++y)
        run += image.pixelColor(x, y).alpha() >= 128 ? 1 : 0;
    return run / scale;
}

TEST(TrainGlyph, LineWidthIsTheLargerOfTheMinimumAndTheScaledStroke)
{
    EXPECT_NEAR(windscreenThickness(0), 0.99, 0.05);
    EXPECT_NEAR(windscreenThickness(2), 2.0, 0.05);
}
