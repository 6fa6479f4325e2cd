/*
 * GoogleTest prints a value through a PrintTo overload for its type when a check fails, so these
 * overloads turn Qt values into readable text.
 */
#pragma once

// Readable failure messages for the Qt types the tests compare.
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// The pipe joiner keeps empty items visible in the output.
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral("|")).toStdString() << ']';
}

inline void PrintTo(const QColor& c, std::ostream* os)
{
    *os << "rgba(" << c.red() << ',' << c.green() << ',' << c.blue() << ',' << c.alpha() << ')';
}

inline void PrintTo(const QSize& s, std::ostream* os)
{
    *os << s.width() << 'x' << s.height();
}

inline void PrintTo(const QRectF& r, std::ostream* os)
{
    *os << '(' << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height() << ')';
}

// Only the size is printed, never the pixels.
inline void PrintTo(const QImage& image, std::ostream* os)
{
    *os << "image " << image.width() << 'x' << image.height();
}
