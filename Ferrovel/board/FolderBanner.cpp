/*
 * Lays out a warning line and a Connect button at the left of a full-width, fixed-height strip
 * painted in the ember background. The button's palette takes its face, text and bevel shades from
 * the theme. A click runs the callback given to the constructor, if there is one.
 */
#include "board/FolderBanner.h"

#include "theme/Theme.h"
#include "widgets/Fonts.h"
#include "widgets/Label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace ferrovel {

FolderBanner::FolderBanner(std::function<void()> connect, QWidget* parent)
    : QWidget(parent)
    , message_(makeLabel(tr("Ferrovel cannot read its events. Connect the folder."), Fonts::system(13),
          Theme::amber(), this))
    , button_(new QPushButton(tr("Connect"), this))
{
    button_->setFont(Fonts::system(11));
    button_->setCursor(Qt::PointingHandCursor);
    QPalette palette = button_->palette();
    palette.setColor(QPalette::Button, Theme::tile());
    palette.setColor(QPalette::ButtonText, Theme::text());
    palette.setColor(QPalette::Light, Theme::lineHi());
    palette.setColor(QPalette::Midlight, Theme::lineHi());
    palette.setColor(QPalette::Dark, Theme::page());
    palette.setColor(QPalette::Mid, Theme::line());
    palette.setColor(QPalette::Shadow, Theme::page());
    button_->setPalette(palette);
    // The callback is moved into the lambda, which then owns it. An empty std::function is skipped
    // instead of called, since calling it would throw bad_function_call.
    QObject::connect(button_, &QPushButton::clicked, this, [connect = std::move(connect)] {
        if (connect)
            connect();
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 8, 20, 8);
    layout->setSpacing(10);
    layout->addWidget(message_, 0, Qt::AlignVCenter);
    layout->addWidget(button_, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FolderBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::emberBg());
}

} // namespace ferrovel
