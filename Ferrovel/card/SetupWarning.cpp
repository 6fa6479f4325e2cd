/*
 * Builds and paints the card's setup banner: a wrapping amber label and a small button in one row,
 * over a rounded ember-coloured fill. present() fills it: it sets both texts, hides the button
 * when its text is empty, and makes the banner visible.
 */
#include "card/SetupWarning.h"

#include "theme/Theme.h"
#include "widgets/Fonts.h"
#include "widgets/Label.h"
#include "widgets/SmallButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace ferrovel {

SetupWarning::SetupWarning(QWidget* parent)
    : QWidget(parent)
    , label_(new QLabel(this))
    , button_(new SmallButton(QString(), this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padX, padY, padX, padY);
    row->setSpacing(8);
    label_->setFont(Fonts::system(13, QFont::Medium));
    label_->setWordWrap(true);
    setLabelColour(label_, Theme::amber());
    row->addWidget(label_, 1);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    // As tall as its text wraps to at the card's width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SetupWarning::present(const QString& text, const QString& buttonText)
{
    label_->setText(text);
    button_->setText(buttonText);
    // An empty button text hides the button, so the label takes the whole row; updateGeometry
    // makes the layout measure the button again for its new text.
    button_->setVisible(!buttonText.isEmpty());
    button_->updateGeometry();
    setVisible(true);
}

QString SetupWarning::text() const
{
    return label_->text();
}

void SetupWarning::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::emberBg());
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

} // namespace ferrovel
