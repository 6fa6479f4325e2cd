#pragma once

#include "widgets/VoiceTest.h"

#include <functional>

class QWidget;

namespace ferrovel {

class AppActions;
class BoardView;
class MenuCard;
struct AppParts;
struct BoardRow;

// Takes the user to the terminal of a train in one of the card's rows.
using GoToTerminal = std::function<void(const BoardRow&)>;

// The four views the shell hosts, each made in one place so the shell never depends on their constructors.
BoardView* makeBoardView(const AppParts& parts, QWidget* parent);
MenuCard* makeMenuCard(
    const AppParts& parts, const AppActions& actions, GoToTerminal goToTerminal, QWidget* parent);
QWidget* makeWelcomeView(
    const AppParts& parts, TestVoice testVoice, std::function<void()> done, QWidget* parent);
QWidget* makeSettingsView(const AppParts& parts, TestVoice testVoice, QWidget* parent);

} // namespace ferrovel
