#pragma once

// The shell's shared commands for a card under test: the real actions on real settings
// and the test's display model, with every trigger counted.
#include "card/MenuCard.h"
#include "model/Settings.h"
#include "shell/AppActions.h"

#include <QAction>

namespace ferrovel::testing {

struct SharedActions
{
    SharedActions(Preferences& preferences, UIModel& ui)
        : values(preferences)
        , actions(values, ui)
    {
        QObject::connect(actions.openBoard(), &QAction::triggered, [this] { ++opened; });
        QObject::connect(actions.mute(), &QAction::triggered, [this] { ++toggled; });
        QObject::connect(actions.settings(), &QAction::triggered, [this] { ++settings; });
        QObject::connect(actions.quit(), &QAction::triggered, [this] { ++quits; });
    }

    MenuCard::Actions card(std::function<void(const BoardRow&)> goToTerminal = {},
        const TerminalAccess* terminals = nullptr) const
    {
        return MenuCard::Actions {
            .open = actions.openBoard(),
            .mute = actions.mute(),
            .floatOnTop = actions.floatOnTop(),
            .settings = actions.settings(),
            .quit = actions.quit(),
            .goToTerminal = std::move(goToTerminal),
            .terminals = terminals,
        };
    }

    Settings values;
    AppActions actions;
    int opened = 0, toggled = 0, settings = 0, quits = 0;
};

} // namespace ferrovel::testing
