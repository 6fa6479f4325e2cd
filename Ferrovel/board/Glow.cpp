/*
 * Blurs an image's alpha channel in place with three rounds of horizontal and vertical box passes,
 * then tints the blurred mask in one colour by source-in composition. withGlow paints the original
 * shape over that tint, giving a copy of the shape with a soft halo at the same size and pixel
 * ratio.
 */
#include "board/Glow.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace ferrovel::Glow {

namespace {

// One box pass of width 2r + 1 over n values spaced by stride, through a scratch line.
void boxPass(std::uint8_t* data, int n, int stride, int r, std::vector<int>& line)
{
    // Copying the row or column into line first lets the running sum keep reading the original
    // values while the results are written back into data.
    line.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        line[static_cast<std::size_t>(i)] = data[i * stride];
    const int width = 2 * r + 1;
    int sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += (i >= 0 && i < n) ? line[static_cast<std::size_t>(i)] : 0;
    for (int i = 0; i < n; ++i) {
        // Adding width / 2 rounds to the nearest value: for r = 1 and a sum of 5, (5 + 1) / 3
        // gives 2.
        data[i * stride] = static_cast<std::uint8_t>((sum + width / 2) / width);
        const int out = i - r;
        const int in = i + r + 1;
        if (out >= 0)
            sum -= line[static_cast<std::size_t>(out)];
        if (in < n)
            sum += line[static_cast<std::size_t>(in)];
    }
}

} // namespace

QImage of(const QImage& shape, const QColor& colour, qreal radius)
{
    const qreal dpr = shape.devicePixelRatio();
    QImage alpha = shape.convertToFormat(QImage::Format_Alpha8);
    const int w = alpha.width();
    const int h = alpha.height();
    // A Gaussian of sigma = radius / 2, approximated by three box passes of about that half-width.
    const int r = std::max(1, qRound(radius * 0.5 * dpr));
    std::vector<int> line;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            boxPass(alpha.scanLine(y), w, 1, r, line);
        if (h > 0) {
            const int stride = static_cast<int>(alpha.bytesPerLine());
            for (int x = 0; x < w; ++x)
                boxPass(alpha.bits() + x, h, stride, r, line);
        }
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.drawImage(0, 0, alpha);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(0, 0, w, h), colour);
    return out;
}

QImage withGlow(const QImage& shape, const QColor& colour, qreal radius)
{
    QImage out = of(shape, colour, radius);
    QPainter painter(&out);
    painter.drawImage(QPointF(0, 0), shape);
    return out;
}

} // namespace ferrovel::Glow
