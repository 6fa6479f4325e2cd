#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace ferrovel {

// What the command line asks of this launch.
struct LaunchOptions
{
    // Write the tray icon sheet into the support folder and quit; nothing else starts.
    bool menuIconSheet = false;
    // A launch at login: no welcome window, the board stays hidden until asked for.
    bool background = false;
    // Do not apply the first launch's default of starting at login.
    bool noLoginItem = false;
    // Run on a temporary shared folder fed by a scripted stream of events.
    bool demo = false;
};

// The outcome of reading the command line: options to run with, or text to print and a status to exit with.
struct CommandLine
{
    LaunchOptions options;
    std::optional<int> exitStatus;
    QString output;
    // The output is an error message (standard error) rather than help or version (standard output).
    bool outputIsError = false;

    // Reads the arguments (the program name first). Qt's own window-system options are left to Qt.
    static CommandLine parse(const QStringList& arguments);
};

} // namespace ferrovel
