#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace ferrovel {

// One of the day's statistics in the quiet state: a small title over a number and its optional unit.
class Stat : public QWidget
{
    Q_OBJECT

public:
    // The content column is at least this wide, so the cards line up even with one-digit numbers.
    static constexpr int minContentWidth = 96;

    Stat(const QString& title, const QColor& tint, QWidget* parent = nullptr);

    void setValue(const QString& value, const std::optional<QString>& unit = std::nullopt);
    QString title() const { return title_; }
    QString value() const { return value_; }
    std::optional<QString> unit() const { return unit_; }
    QColor tint() const { return tint_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QColor tint_;
    QString value_;
    std::optional<QString> unit_;
};

} // namespace ferrovel
