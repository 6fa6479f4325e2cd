#pragma once

// Every text of the welcome page, in one place. Three of them were first written for another desktop and
// name its parts; on Linux they speak of a terminal and the Enter key, of this computer and of the tray
// icon instead. The shell-hook note speaks of every shell the setup script knows (zsh, bash and fish).
namespace ferrovel::WelcomeTexts {

inline constexpr const char* title = "Set up Ferrovel";
inline constexpr const char* subtitle = "Four steps. About one minute.";

inline constexpr const char* copyTitle = "Copy the setup command";
inline constexpr const char* copyHint = "Paste it in a terminal. Press Enter. Then do step 2."; // Linux words
inline constexpr const char* copyButton = "Copy setup command";
inline constexpr const char* copiedButton = "Copied";
inline constexpr const char* claudeCheck = "Claude hooks";
// The other agents' checks take their names from the agents' table ("Qwen hooks"); these two are for a
// setup that found no coding agent at all.
inline constexpr const char* agentsCheck = "Agent hooks";
inline constexpr const char* noAgentNote = "None found.";
inline constexpr const char* zshCheck = "zsh";
inline constexpr const char* bashCheck = "bash";
inline constexpr const char* fishCheck = "fish";
// Shown when the setup file says no shell hook is installed.
inline constexpr const char* noShellHookNote = "No shell hooks. Agents work.";

inline constexpr const char* connectTitle = "Connect the folder";
inline constexpr const char* connectHint
    = "Ferrovel reads its events from the folder .ferrovel in your home folder. "
      "Nothing leaves your computer."; // Linux words
inline constexpr const char* connectButton = "Connect folder";
inline constexpr const char* connectedButton = "Connected";
inline constexpr const char* folderCheck = "Folder";

inline constexpr const char* loginTitle = "Start at login";
inline constexpr const char* loginSwitch = "Start Ferrovel when you log in";
inline constexpr const char* loginNote = "It starts with the tray icon only."; // Linux words

inline constexpr const char* voiceTitle = "Test the voice";
inline constexpr const char* voiceButton = "Test voice";

inline constexpr const char* doneButton = "Done";

} // namespace ferrovel::WelcomeTexts
