#pragma once

// Small helpers for looking at rendered pictures in tests.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include <cstdlib>
#include <functional>

namespace ferrovel::testing {

// A transparent canvas of logical size × scale pixels whose painter works in logical units.
inline QImage canvas(QSizeF logical, qreal scale)
{
    QImage image(qRound(logical.width() * scale), qRound(logical.height() * scale),
        QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

inline void paintScaled(QImage& image, qreal scale, const std::function<void(QPainter&)>& draw)
{
    QPainter painter(&image);
    painter.scale(scale, scale);
    draw(painter);
}

// The bounds of the pixels that pass, in logical units (pixel edges divided by scale); null if none.
inline QRectF bounds(const QImage& image, qreal scale, const std::function<bool(QColor)>& pass)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!pass(image.pixelColor(x, y)))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    return QRectF(left / scale, top / scale, (right - left + 1) / scale, (bottom - top + 1) / scale);
}

inline bool opaqueEnough(QColor c)
{
    return c.alpha() >= 128;
}

// The colour of the logical point p in an image drawn at scale.
inline QColor at(const QImage& image, qreal scale, QPointF p)
{
    return image.pixelColor(int(p.x() * scale), int(p.y() * scale));
}

inline bool near(QColor a, QColor b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

} // namespace ferrovel::testing
