#pragma once

#include <QtGlobal>

// Every text of the welcome page, in one place, in English; the view shows each through
// QCoreApplication::translate in this context. The shell-hook note speaks of every shell the setup script
// knows (zsh, bash and fish).
namespace ferrovel::WelcomeTexts {

inline constexpr const char* title = QT_TRANSLATE_NOOP("ferrovel::WelcomeTexts", "Set up Ferrovel");
inline constexpr const char* subtitle
    = QT_TRANSLATE_NOOP("ferrovel::WelcomeTexts", "Four steps. About one minute.");

inline constexpr const char* copyTitle
    = QT_TRANSLATE_NOOP("ferrovel::WelcomeTexts", "Copy the setup command");
inline constexpr const char* copyHint
    = QT_TRANSLATE_NOOP("ferrovel::WelcomeTexts", "Paste it in a terminal. Press Enter. Then do step 2.");
inline constexpr const char* copyButton = QT_TRANSLATE_NOOP("ferrovel::WelcomeTexts", "Copy setup command");
inline constexpr const char* copiedButton = QT_TRANSLATE_NOOP("ferrovel::WelcomeTexts", "Copied");
inline constexpr const char* claudeCheck = QT_TRANSLATE_NOOP("ferrovel::WelcomeTexts", "Claude hooks");
// The other agents' checks take their names from the agents' table ("Qwen hooks"); these two are for a
// setup that found no coding agent at all.
inline constexpr const char* agentsCheck = QT_TRANSLATE_NOOP("ferrovel::WelcomeTexts", "Agent hooks");
inline constexpr const char* noAgentNote = QT_TRANSLATE_NOOP("ferrovel::WelcomeTexts", "None found.");
inline constexpr const char* zshCheck = "zsh";
inline constexpr const char* bashCheck = "bash";
inline constexpr const char* fishCheck = "fish";
// Shown when the setup file says no shell hook is installed.
inline constexpr const char* noShellHookNote
    = QT_TRANSLATE_NOOP("ferrovel::WelcomeTexts", "No shell hooks. Agents work.");

inline constexpr const char* connectTitle = QT_TRANSLATE_NOOP("ferrovel::WelcomeTexts", "Connect the folder");
inline constexpr const char* connectHint = QT_TRANSLATE_NOOP("ferrovel::WelcomeTexts",
    "Ferrovel reads its events from the folder .ferrovel in your home folder. "
    "Nothing leaves your computer.");
inline constexpr const char* connectButton = QT_TRANSLATE_NOOP("ferrovel::WelcomeTexts", "Connect folder");
inline constexpr const char* connectedButton = QT_TRANSLATE_NOOP("ferrovel::WelcomeTexts", "Connected");
inline constexpr const char* folderCheck = QT_TRANSLATE_NOOP("ferrovel::WelcomeTexts", "Folder");

inline constexpr const char* loginTitle = QT_TRANSLATE_NOOP("ferrovel::WelcomeTexts", "Start at login");
inline constexpr const char* loginSwitch
    = QT_TRANSLATE_NOOP("ferrovel::WelcomeTexts", "Start Ferrovel when you log in");
inline constexpr const char* loginNote
    = QT_TRANSLATE_NOOP("ferrovel::WelcomeTexts", "It starts with the tray icon only.");

inline constexpr const char* voiceTitle = QT_TRANSLATE_NOOP("ferrovel::WelcomeTexts", "Test the voice");
inline constexpr const char* voiceButton = QT_TRANSLATE_NOOP("ferrovel::WelcomeTexts", "Test voice");

inline constexpr const char* doneButton = QT_TRANSLATE_NOOP("ferrovel::WelcomeTexts", "Done");

} // namespace ferrovel::WelcomeTexts
