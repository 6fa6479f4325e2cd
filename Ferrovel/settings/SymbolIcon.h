#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace ferrovel {

// A small one-colour symbol from the desktop's icon theme, tinted with one ink. When the theme has no
// such icon, the symbol is drawn here, so the control beside it never loses its meaning.
class SymbolIcon : public QWidget
{
    Q_OBJECT

public:
    // What is drawn when the theme has nothing: a speaker with one wave, or with three.
    enum class Fallback { volumeLow, volumeHigh };

    static constexpr int size = 16;

    SymbolIcon(const QString& themeName, Fallback fallback, const QColor& ink, QWidget* parent = nullptr);

    bool usesThemeIcon() const;
    // The symbol as drawn at a device pixel ratio.
    QPixmap pixmap(qreal devicePixelRatio) const;

    QSize sizeHint() const override { return {size, size}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString themeName_;
    Fallback fallback_;
    QColor ink_;
    mutable QPixmap cache_;
};

} // namespace ferrovel
