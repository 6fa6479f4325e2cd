#include "shell/Views.h"

#include "shell/FloatOnTop.h"
#include "theme/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace ferrovel {

namespace {

// A plain stand-in of a view's size, named after the view, used until the real view is part of the build.
QWidget* standIn(const QString& name, QSize size, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(name);
    widget->setFixedSize(size);
    auto* layout = new QVBoxLayout(widget);
    auto* label = new QLabel(name, widget);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::soft());
    label->setPalette(palette);
    layout->addWidget(label);
    return widget;
}

} // namespace

QWidget* makeBoardView(QWidget* parent)
{
    QWidget* board = standIn(QStringLiteral("BoardView"), {1000, 560}, parent);
    board->setMinimumSize(1000, 560);
    board->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return board;
}

QWidget* makeMenuCard(const CardActions& actions, FloatOnTop& floatOnTop, QWidget* parent)
{
    (void)floatOnTop;
    QWidget* card = standIn(QStringLiteral("MenuCard"), {340, 420}, parent);
    auto* layout = static_cast<QVBoxLayout*>(card->layout());
    const std::pair<QString, std::function<void()>> buttons[] = {
        {QStringLiteral("Open board"), actions.openBoard},
        {QStringLiteral("Mute"), actions.toggleMute},
        {QStringLiteral("Settings…"), actions.openSettings},
        {QStringLiteral("Quit"), actions.quit},
    };
    for (const auto& [text, action] : buttons) {
        auto* button = new QPushButton(text, card);
        QObject::connect(button, &QPushButton::clicked, card, [action] { action(); });
        layout->addWidget(button);
    }
    return card;
}

QWidget* makeWelcomeView(std::function<void()> testVoice, std::function<void()> done, QWidget* parent)
{
    (void)testVoice;
    QWidget* welcome = standIn(QStringLiteral("WelcomeView"), {560, 640}, parent);
    auto* button = new QPushButton(QStringLiteral("Done"), welcome);
    QObject::connect(button, &QPushButton::clicked, welcome, [done] { done(); });
    welcome->layout()->addWidget(button);
    return welcome;
}

QWidget* makeSettingsView(std::function<void()> testVoice, QWidget* parent)
{
    (void)testVoice;
    return standIn(QStringLiteral("SettingsView"), {620, 680}, parent);
}

} // namespace ferrovel
