#pragma once

#include <QPixmap>
#include <QWidget>

namespace ferrovel {

// A still line in the ticker's glowing orange type, never compressed. Drawn once per text and pixel ratio.
class LedText : public QWidget
{
    Q_OBJECT

public:
    static const QColor& colour();

    explicit LedText(const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    static QFont font();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QPixmap picture_;
};

} // namespace ferrovel
