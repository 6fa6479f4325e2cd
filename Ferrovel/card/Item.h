#pragma once

#include <QAbstractButton>

#include <functional>

namespace ferrovel {

// One line of the card's menu: a borderless button as wide as the card whose whole rectangle is
// clickable. The line lights up under the pointer and, for keyboard users, while it has focus.
class Item : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int padX = 12;
    static constexpr int padY = 9;
    static constexpr qreal radius = 9.0;

    Item(const QString& title, bool dim, std::function<void()> action, QWidget* parent = nullptr);

    bool isDim() const { return dim_; }
    // Whether the line shows its fill: under the pointer or focused.
    bool isLit() const { return hover_ || hasFocus(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    bool dim_;
    bool hover_ = false;
};

} // namespace ferrovel
