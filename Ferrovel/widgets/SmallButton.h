#pragma once

#include <QAbstractButton>

namespace ferrovel {

// A small bordered push button in the dark palette ("Copy", "Connect", "Test"). Space, Enter and a click
// press it. It can keep room for a longer text it will show later, so "Copy" turning into "Copied" does
// not shift its neighbours.
class SmallButton : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int height = 24;
    static constexpr int padding = 10;
    static constexpr qreal radius = 6.0;

    explicit SmallButton(const QString& text, QWidget* parent = nullptr);

    // Makes the button at least as wide as it would be with this text.
    void reserveText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int textWidth(const QString& text) const;

    int reserved_ = 0;
    bool hover_ = false;
};

} // namespace ferrovel
