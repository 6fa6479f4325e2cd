/*
 * Tests SetupModel through SetupFixture, which supplies a manual clock, in-memory preferences, a
 * real log file, a fake login item and a folder chooser the test answers by hand. Outside a
 * sandbox, start connects ~/.ferrovel at once. Under Sandboxed it connects only after
 * connectFolder and a chooser answer that resolves to that folder. Connecting writes app-path for
 * installed runs, starts the events and may ask once to replay a setup. refresh rereads setup.json
 * and reports missing for anything it cannot use. Further tests cover the copied flag's two-second
 * timer, the first-launch start-at-login default, setLogin's errors, and a watcher noticing a
 * setup file written by another process.
 */
#include "AppModelFixture.h"
#include "QtEventLoop.h"
#include "SetupFixture.h"
#include "core/SetupReplay.h"
#include "platform/FolderWatcher.h"
#include "platform/StationPaths.h"

#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace ferrovel;
using namespace ferrovel::testing;
namespace fs = std::filesystem;

namespace {

// Builds a setup file body. extra is spliced in before "at" and must begin with a comma, as in
// ,"bash":true. setupJson(2, true, false, 5) gives
// {"setupVersion":2,"claude":true,"zsh":false,"at":5}.
std::string setupJson(std::int64_t version, bool claude, bool zsh, Ms at, const char* extra = "")
{
    return "{\"setupVersion\":" + std::to_string(version) + ",\"claude\":" + (claude ? "true" : "false")
        + ",\"zsh\":" + (zsh ? "true" : "false") + extra + ",\"at\":" + std::to_string(at) + "}";
}

// A missing file reads as an empty string.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SetupModel, StartOutsideASandboxConnectsTheHomeFolderAndReadsTheSetupFile)
{
    SetupFixture f;
    const Ms at = f.clock.nowMs() - 60'000;
    f.writeSetup(setupJson(2, true, false, at));
    auto model = f.make();
    QSignalSpy connectedSpy(model.get(), &SetupModel::connectedChanged);
    QSignalSpy stateSpy(model.get(), &SetupModel::stateChanged);

    model->start();

    EXPECT_TRUE(model->connected());
    EXPECT_EQ(model->folderError(), std::nullopt);
    // The trailing empty fields are optional keys the JSON leaves out. A bash key fills the first
    // of them, as the last test shows.
    EXPECT_EQ(model->state(), SetupState::ok({2, true, false, at, {}, {}, {}}));
    // sharedDir is a static query, so start must have recorded the connected folder where
    // StationPaths reads it.
    EXPECT_EQ(StationPaths::sharedDir(), f.shared());
    ASSERT_NE(model->watcher(), nullptr);
    EXPECT_TRUE(model->watcher()->isWatching());
    EXPECT_EQ(f.eventsConnected, 1);
    // app-path holds the binary's path with no trailing newline, and this comparison checks it
    // byte for byte.
    EXPECT_EQ(readFile(f.shared() / "app-path"), "/opt/Ferrovel Apps/bin/ferrovel");
    EXPECT_TRUE(f.replays.empty()) << "at launch the events file itself brings the setup row";
    // Each signal fires once, for the change away from the initial unconnected, missing state.
    EXPECT_EQ(connectedSpy.count(), 1);
    EXPECT_EQ(stateSpy.count(), 1);
    EXPECT_FALSE(model->needsMove());

    // Reading the same things again changes nothing and tells nobody.
    model->refresh();
    // refresh emits stateChanged only when what it reads differs from the current state.
    EXPECT_EQ(stateSpy.count(), 1);
    EXPECT_EQ(connectedSpy.count(), 1);
}

TEST(SetupModel, ABuildTreeRunWritesNoApplicationPath)
{
    SetupFixture f;
    // installed=false is a run from the build tree: the folder still connects, but no app-path is
    // written.
    auto model = f.make(/*installed=*/false);
    model->start();
    EXPECT_TRUE(model->connected());
    EXPECT_FALSE(fs::exists(f.shared() / "app-path"));
}

TEST(SetupModel, AnythingButAProperSetupFileReadsAsMissing)
{
    SetupFixture f;
    auto model = f.make();
    model->start();
    const fs::path file = f.shared() / "setup.json";
    // Each case replaces setup.json with something that must read as missing: bytes that are not
    // JSON, a valid body followed by 2 << 20 = 2,097,152 spaces, a folder, and a named pipe.
    const struct
    {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"garbage", [&] { std::ofstream(file) << "\x01\x02{not json"; }},
        {"huge", [&] { std::ofstream(file) << setupJson(2, true, true, 1) << std::string(2 << 20, ' '); }},
        {"folder", [&] { fs::create_directory(file); }},
        {"fifo",
            [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }}, // no writer: a blocking open would hang
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round first restores a valid file and checks that it reads as OK. The missing
        // result afterwards then comes from the case, not from earlier state.
        f.writeSetup(setupJson(2, true, true, 1));
        model->refresh();
        ASSERT_TRUE(model->state().isOK());
        // remove_all also clears the folder case, which a plain remove of a file would not.
        fs::remove_all(file);
        c.make();
        model->refresh();
        EXPECT_EQ(model->state(), SetupState::missing());
        fs::remove_all(file);
    }
}

TEST(SetupModel, ASavedFolderThatCannotBeUsedShowsWhyAndLogsIt)
{
    // The guard sets the sandbox variable for this test only and unsets it when the test ends.
    Sandboxed sandbox;
    SetupFixture f;
    // A saved folder other than ~/.ferrovel is refused at start. The model shows a message,
    // creates no watcher, connects no events and writes one log line.
    f.prefs.writeData("sharedFolderBookmark", (f.dir / "elsewhere").string());
    auto model = f.make();
    model->start();
    EXPECT_FALSE(model->connected());
    EXPECT_EQ(model->folderError(), "The saved folder is not ~/.ferrovel.");
    EXPECT_EQ(model->state(), SetupState::missing());
    EXPECT_EQ(model->watcher(), nullptr);
    EXPECT_EQ(f.eventsConnected, 0);
    EXPECT_EQ(f.logLines(), std::vector<std::string> {"shared folder: The saved folder is not ~/.ferrovel."});
}

TEST(SetupModel, AWrongFolderFromTheChooserShowsTheMessageAndStaysUnconnected)
{
    Sandboxed sandbox;
    SetupFixture f;
    fs::create_directories(f.shared());
    fs::create_directories(f.home() / "other");
    std::ofstream(f.home() / "a-file") << "x";
    fs::create_directory_symlink(f.home() / "other", f.home() / ".ferrovel-link");
    // Each of these must be refused: another folder, a regular file, a symlink to another folder,
    // the home folder itself, and a .ferrovel outside home.
    const std::vector<fs::path> wrong = {
        f.home() / "other", f.home() / "a-file", f.home() / ".ferrovel-link", f.home(), f.dir / ".ferrovel"};

    auto model = f.make();
    model->start();
    ASSERT_FALSE(model->connected());
    for (const fs::path& folder : wrong) {
        SCOPED_TRACE(folder.string());
        model->connectFolder();
        // The dialog opens in the default shared folder on every attempt, whatever was answered
        // before.
        ASSERT_EQ(f.chooser.asked.back(), StationPaths::defaultSharedDir());
        f.chooser.answer(folder);
        EXPECT_EQ(model->folderError(), "Choose the folder .ferrovel in your home folder.");
        EXPECT_FALSE(model->connected());
    }
    EXPECT_EQ(f.eventsConnected, 0);
    EXPECT_FALSE(fs::exists(f.shared() / "app-path"));

    // Cancelling the dialog answers nothing and changes nothing.
    model->connectFolder();
    // Dropping the pending callback without calling it is how a cancelled dialog reaches the
    // model.
    f.chooser.pending = nullptr;
    EXPECT_FALSE(model->connected());
}

TEST(SetupModel, ConnectingStartsTheEventsWritesTheAppPathAndReplaysAFreshSetupOnce)
{
    Sandboxed sandbox;
    SetupFixture f;
    // The real application model takes the place of the fixture's counters, so the test can see
    // the watcher start and the replayed row appear.
    AppModelFixture app;
    const Ms at = app.clock.nowMs() - 30'000;
    f.writeSetup(setupJson(2, true, true, at));
    auto model = std::make_unique<SetupModel>(SetupModel::Collaborators {
        .clock = app.clock,
        .preferences = f.prefs,
        .log = f.log,
        .loginItem = f.login,
        .folderChooser = f.chooser,
        .setClipboard = {},
        .connectEvents = [&] { app.model->connectEvents(); },
        .replaySetupRowIfNeeded
        = [&](std::optional<Ms> setupAt) { app.model->replaySetupRowIfNeeded(setupAt); },
        .appPath = "/usr/bin/ferrovel",
        .installed = true,
        .arguments = {},
        .home = f.home(),
    });
    model->start();
    ASSERT_FALSE(model->connected());
    ASSERT_EQ(app.model->watcher(), nullptr);

    model->connectFolder();
    // An answer containing "." and a trailing slash is accepted, so the chosen path is normalized
    // before it is compared.
    f.chooser.answer(f.home() / "." / ".ferrovel/");
    EXPECT_TRUE(model->connected());
    EXPECT_EQ(model->folderError(), std::nullopt);
    EXPECT_NE(app.model->watcher(), nullptr) << "events flow";
    EXPECT_EQ(readFile(f.shared() / "app-path"), "/usr/bin/ferrovel");
    EXPECT_EQ(model->state(), SetupState::ok({2, true, true, at, {}, {}, {}}));
    // The replayed setup appears as exactly one train under SetupReplay::id(at) and one row.
    EXPECT_EQ(app.model->engine().trains().count(SetupReplay::id(at)), 1u);
    const auto rows = app.model->ui().rows().size();
    EXPECT_EQ(rows, 1u);

    // Connecting again (the dialog asked twice) shows no second row.
    model->connectFolder();
    // A second answer with the same folder must not add a second row.
    f.chooser.answer(f.shared());
    EXPECT_EQ(app.model->ui().rows().size(), rows);
}

TEST(SetupModel, OnlyACurrentSetupIsReplayedAfterConnecting)
{
    // Version 1 and an empty object give no replay. Version 2 replays once, with its at value of
    // 7.
    for (const auto& [json, replayed] : {std::pair {setupJson(1, true, true, 5), false}, {"{}", false},
             {setupJson(2, false, true, 7), true}}) {
        // A fresh sandbox guard and fixture each round keep stored state and counters from
        // carrying over.
        Sandboxed sandbox;
        SetupFixture f;
        f.writeSetup(json);
        auto model = f.make();
        model->start();
        model->connectFolder();
        f.chooser.answer(f.shared());
        ASSERT_TRUE(model->connected());
        EXPECT_EQ(f.replays.size(), replayed ? 1u : 0u) << json;
        if (replayed) {
            EXPECT_EQ(f.replays.front(), 7);
        }
    }
}

TEST(SetupModel, AnAnswerAfterTheModelIsGoneDoesNothing)
{
    Sandboxed sandbox;
    SetupFixture f;
    auto model = f.make();
    model->start();
    model->connectFolder();
    // Destroying the model before the answer checks that the callback held by the chooser does
    // nothing once its model is gone.
    model.reset();
    f.chooser.answer(f.shared());
    EXPECT_EQ(f.eventsConnected, 0);
}

TEST(SetupModel, CopyPutsTheTextOnTheClipboardAndRaisesCopiedForExactlyTwoSeconds)
{
    SetupFixture f;
    auto model = f.make();
    QSignalSpy spy(model.get(), &SetupModel::copiedChanged);
    model->copy(QStringLiteral("'/usr/share/ferrovel/setup/install.sh'"));
    EXPECT_EQ(f.clipboard, std::vector<QString> {QStringLiteral("'/usr/share/ferrovel/setup/install.sh'")});
    EXPECT_TRUE(model->copied());
    // 1999 ms after copy the flag is still up. At exactly 2000 ms it drops, giving the two changes
    // counted below.
    f.clock.advance(1999);
    EXPECT_TRUE(model->copied());
    f.clock.advance(1);
    EXPECT_FALSE(model->copied());
    EXPECT_EQ(spy.count(), 2);

    // Each copy has its own timer and the first to end lowers the flag; the later one changes nothing.
    model->copy(QStringLiteral("a"));
    // The second copy comes 1500 ms after the first and leaves the flag up. The first copy's timer
    // drops it at 2000 ms, and the second's end at 3500 ms changes nothing.
    f.clock.advance(1500);
    model->copy(QStringLiteral("b"));
    EXPECT_EQ(spy.count(), 3) << "still copied: no change to tell";
    f.clock.advance(500);
    EXPECT_FALSE(model->copied());
    f.clock.advance(1500);
    EXPECT_FALSE(model->copied());
    EXPECT_EQ(spy.count(), 4);
    // Both timers have fired, so none is left pending.
    EXPECT_EQ(f.clock.pendingTimers(), 0);
}

TEST(SetupModel, TheFirstLaunchDefaultTurnsStartAtLoginOnOnceForAnInstalledRun)
{
    // Each case sets whether the run is installed, its arguments, whether the default was already
    // stored and whether an entry exists. It then expects the set calls made and the stored key.
    // Only an installed first launch, without --no-login-item and without an entry, calls
    // set(true). The key ends up stored in every case except the build tree and --no-login-item.
    const struct
    {
        const char* name;
        bool installed;
        QStringList arguments;
        bool alreadyApplied;
        bool entryPresent;
        std::vector<bool> calls;
        bool storedAfter;
    } cases[] = {
        {"installed, first launch", true, {}, false, false, {true}, true},
        {"build tree", false, {}, false, false, {}, false},
        {"--no-login-item", true, {QStringLiteral("ferrovel"), QStringLiteral("--no-login-item")}, false,
            false, {}, false},
        {"already applied", true, {}, true, false, {}, true},
        // An entry the user switched off or edited by hand is theirs.
        {"an entry is already there", true, {}, false, true, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupFixture f;
        if (c.alreadyApplied)
            f.prefs.writeBool(SetupModel::loginDefaultKey, true);
        f.login.present = c.entryPresent;
        auto model = f.make(c.installed, c.arguments);
        model->start();
        EXPECT_EQ(f.login.calls, c.calls);
        EXPECT_EQ(f.prefs.readBool(SetupModel::loginDefaultKey), c.storedAfter);
        // After start, loginEnabled mirrors the login item.
        EXPECT_EQ(model->loginEnabled(), f.login.enabled);
    }

    // A second launch keeps the user's "off".
    SetupFixture f;
    // The first launch applies the default, a second model switches it off, and a third must not
    // turn it back on.
    f.make()->start();
    ASSERT_TRUE(f.login.enabled);
    f.make()->setLogin(false);
    ASSERT_FALSE(f.login.enabled);
    auto again = f.make();
    again->start();
    EXPECT_FALSE(again->loginEnabled());
    // Exactly two calls are recorded: the default's true and the user's false.
    EXPECT_EQ(f.login.calls, (std::vector<bool> {true, false}));
}

TEST(SetupModel, SetLoginShowsWhatThePlatformReportsAndItsFailures)
{
    SetupFixture f;
    // The default is marked as applied, so start makes no set call of its own.
    f.prefs.writeBool(SetupModel::loginDefaultKey, true);
    auto model = f.make();
    model->start();
    QSignalSpy enabledSpy(model.get(), &SetupModel::loginEnabledChanged);
    QSignalSpy errorSpy(model.get(), &SetupModel::loginErrorChanged);

    // A failure leaves enabled unchanged, sets loginError and writes one log line prefixed "login
    // item:". loginEnabledChanged stays silent.
    f.login.failure = "Read-only file system (/home/u/.config/autostart)";
    model->setLogin(true);
    EXPECT_FALSE(model->loginEnabled());
    EXPECT_EQ(model->loginError(), f.login.failure);
    EXPECT_EQ(f.logLines(),
        std::vector<std::string> {"login item: Read-only file system (/home/u/.config/autostart)"});
    EXPECT_EQ(enabledSpy.count(), 0);
    EXPECT_EQ(errorSpy.count(), 1);

    // Success clears the error, which is a second loginErrorChanged.
    f.login.failure.reset();
    model->setLogin(true);
    EXPECT_TRUE(model->loginEnabled());
    EXPECT_EQ(model->loginError(), std::nullopt);
    EXPECT_EQ(enabledSpy.count(), 1);
    EXPECT_EQ(errorSpy.count(), 2);

    // The platform has the last word: a switch it ignores reads back as it stands.
    f.login.failure = "Permission denied";
    // The fake fails while already enabled, so setLogin(false) reads back true and logs a second
    // line.
    f.login.enabled = true;
    model->setLogin(false);
    EXPECT_TRUE(model->loginEnabled());
    EXPECT_EQ(f.logLines().size(), 2u);
}

TEST(SetupModel, ASetupFileWrittenByAnotherProcessTurnsTheChecksOnByItself)
{
    SetupFixture f;
    auto model = f.make();
    model->start();
    ASSERT_EQ(model->state(), SetupState::missing());
    QSignalSpy spy(model.get(), &SetupModel::stateChanged);

    // As the setup script writes it: a temporary file renamed into place.
    const std::string json = setupJson(2, true, true, 42, ",\"bash\":true");
    // The file is written by a separate shell and reaches the model only through its folder
    // watcher. The test therefore runs the event loop with runUntil instead of calling refresh.
    QProcess writer;
    writer.setWorkingDirectory(QString::fromStdString(f.shared().string()));
    // The JSON goes in as $1, with sh as $0, so the shell passes it on without parsing its quotes.
    writer.start(QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$1\" > .setup.tmp && mv .setup.tmp setup.json"),
            QStringLiteral("sh"), QString::fromStdString(json)});
    ASSERT_TRUE(writer.waitForFinished(10'000));
    ASSERT_EQ(writer.exitCode(), 0);

    EXPECT_TRUE(runUntil([&] { return model->state().isOK(); }));
    EXPECT_EQ(model->state(), SetupState::ok({2, true, true, 42, true, {}, {}}));
    // The rename arrives as one change, so the new state is reported once.
    EXPECT_EQ(spy.count(), 1);
}

} // namespace
