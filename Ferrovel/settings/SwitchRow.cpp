/*
 * Lays out one horizontal row of switch, title and optional muted status word, and turns a
 * left-button release on the title into a click of the switch.
 */
#include "settings/SwitchRow.h"

#include "theme/EmberSwitch.h"
#include "theme/Theme.h"
#include "widgets/Fonts.h"
#include "widgets/Label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace ferrovel {

SwitchRow::SwitchRow(
    const QString& title, const QString& statusWord, int spacing, Clock& clock, QWidget* parent)
    : QWidget(parent)
    , switch_(new EmberSwitch(QString(), clock, this))
    , title_(new QLabel(title, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    // The switch is built with empty text, so the row's title is its accessible name.
    switch_->setAccessibleName(title);
    row->addWidget(switch_);
    title_->setFont(Fonts::system(14));
    row->addWidget(title_);
    row->addStretch(1);
    if (!statusWord.isEmpty()) {
        auto* status = new QLabel(statusWord, this);
        status->setFont(Fonts::mono(11, QFont::Normal, 0.9));
        setLabelColour(status, Theme::muted());
        row->addWidget(status);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SwitchRow::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press stops it from passing to the parent, so this row also receives the
    // matching release.
    event->accept();
}

void SwitchRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left release inside the title's geometry counts; event positions and the title's
    // geometry share the row's coordinates, so they compare directly.
    if (event->button() == Qt::LeftButton && title_->geometry().contains(event->position().toPoint()))
        switch_->click();
}

} // namespace ferrovel
