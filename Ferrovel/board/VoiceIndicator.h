#pragma once

#include <QColor>
#include <QWidget>

namespace ferrovel {

// The voice's state at the right of the ticker: a small coloured dot and a short tracked text.
class VoiceIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit VoiceIndicator(QWidget* parent = nullptr);

    void setState(const QString& text, const QColor& dot);
    QString text() const { return text_; }
    QColor dot() const { return dot_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor dot_;
};

} // namespace ferrovel
