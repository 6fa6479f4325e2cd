#pragma once

#include "widgets/VoiceTest.h"

#include <functional>

class QWidget;

namespace ferrovel {

class FloatOnTop;
struct BoardRow;

// What the card's buttons do; the shell decides, the card only calls.
struct CardActions
{
    std::function<void()> openBoard;
    std::function<void()> toggleMute;
    std::function<void()> openSettings;
    std::function<void()> quit;
    // Takes the user to the terminal of a train in one of the card's rows.
    std::function<void(const BoardRow&)> goToTerminal = {};
};

// The four views the shell hosts, each made in one place so the shell never depends on their constructors.
QWidget* makeBoardView(QWidget* parent);
QWidget* makeMenuCard(const CardActions& actions, FloatOnTop& floatOnTop, QWidget* parent);
QWidget* makeWelcomeView(TestVoice testVoice, std::function<void()> done, QWidget* parent);
QWidget* makeSettingsView(TestVoice testVoice, QWidget* parent);

} // namespace ferrovel
