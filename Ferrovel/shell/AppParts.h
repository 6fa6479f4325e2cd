#pragma once

#include "core/Clock.h"
#include "shell/CommandLine.h"

#include <filesystem>

namespace ferrovel {

class AppModel;
class Notifier;
class Preferences;
class Settings;
class SetupModel;
class StationLog;
class TerminalAccess;
class TileScheduler;

// Everything the shell and its windows are built on, made once by whoever builds the application (main
// with the real desktop, a test with its stand-ins) and handed down by reference. None of it is looked up
// on the way: a window gets what it shows and drives from here, so a test can build the whole shell in
// its own process.
struct AppParts
{
    // What this launch was asked for on the command line.
    LaunchOptions options;
    // The models' timers: the boot-time clock, which counts through a suspend.
    Clock& clock;
    // The animations' frame source, and the flips' slots on it.
    Clock& frames;
    TileScheduler& tiles;
    // The store, for the parts that keep their own keys (the models)...
    Preferences& preferences;
    // ...and the user's settings on it, typed and observable, for everything the settings window shows.
    Settings& settings;
    StationLog& log;
    AppModel& model;
    SetupModel& setup;
    Notifier& notifier;
    TerminalAccess& terminals;
    // The folder of the setup script the card's install and uninstall commands run.
    std::filesystem::path resources;
};

} // namespace ferrovel
