#include "drawing/CondensedFont.h"

#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPointer>

namespace ferrovel::CondensedFont {

namespace {

struct Candidate
{
    QString family;
    QFont::Stretch stretch;
    // Where Debian puts the face, for a font database that does not list it (no fontconfig).
    QString file;
};

const Candidate candidates[] = {
    {QStringLiteral("Nimbus Sans Narrow"), QFont::Unstretched,
        QStringLiteral("/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Bold.otf")},
    {QStringLiteral("DejaVu Sans"), QFont::Condensed,
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf")},
};

QFont request(const Candidate& c, qreal pixelSize)
{
    QFont f(c.family);
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(QFont::Bold);
    f.setStretch(c.stretch);
    return f;
}

// Font matching substitutes silently, so check what was actually found. The database may append the
// foundry ("Nimbus Sans Narrow [urw]").
bool matches(const QFont& f, const Candidate& c)
{
    return QFontInfo(f).family().startsWith(c.family) && QFontInfo(f).bold();
}

// Holds the loaded raw font for the lifetime of the application object, so it is never destroyed after
// the font database has gone.
class Holder : public QObject
{
public:
    explicit Holder(QObject* parent)
        : QObject(parent)
    {
        for (const Candidate& c : candidates) {
            QFont f = request(c, 20);
            if (matches(f, c)) {
                raw = QRawFont::fromFont(f);
                if (raw.isValid() && raw.supportsCharacter(QLatin1Char('8')))
                    return;
            }
        }
        for (const Candidate& c : candidates) {
            if (!QFile::exists(c.file))
                continue;
            raw = QRawFont(c.file, 20);
            if (raw.isValid())
                return;
        }
        raw = QRawFont();
    }
    QRawFont raw;
};

} // namespace

QFont font(qreal pixelSize)
{
    for (const Candidate& c : candidates) {
        QFont f = request(c, pixelSize);
        if (matches(f, c))
            return f;
    }
    QFont f;
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(QFont::Bold);
    f.setStretch(QFont::Condensed);
    return f;
}

QRawFont rawFont(qreal pixelSize)
{
    static QPointer<Holder> holder;
    if (!holder) {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return {};
        holder = new Holder(QCoreApplication::instance());
    }
    QRawFont raw = holder->raw;
    if (raw.isValid())
        raw.setPixelSize(pixelSize);
    return raw;
}

} // namespace ferrovel::CondensedFont
