/*
 * Tests the settings window against a preferences store: the defaults an empty store shows, each
 * control writing its own key at once, the dimming of dependent rows, typing times in 24- and
 * 12-hour locales, the update section for each kind of build, the login switch and its error, the
 * width under a larger font, and the detection of a store build. The Window fixture builds a
 * SetupHarness on a manual clock and uses either a store it is given or the harness's in-memory
 * preferences. Its make() reads a fresh Settings from that store before each SettingsView, so
 * values written before make() are the ones the view shows. The services given to the view are
 * counting lambdas, so a test can check what a press asked for without a desktop.
 */
#include "model/Settings.h"

#include "CountingPreferences.h"
#include "ManualClock.h"
#include "SetupHarness.h"
#include "core/BufferedPreferences.h"
#include "core/VoiceSettings.h"
#include "platform/SettingsPreferences.h"
#include "settings/EmberSlider.h"
#include "settings/SettingsView.h"
#include "settings/StoreBuild.h"
#include "settings/SwitchRow.h"
#include "theme/EmberSwitch.h"
#include "widgets/SmallButton.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimeEdit>
#include <QUrlQuery>

#include <fstream>
#include <gtest/gtest.h>

using namespace ferrovel;
using ferrovel::testing::ManualClock;
using ferrovel::testing::SetupHarness;
using Key = VoiceSettings::Key;

namespace {

// Gives a Build with a fixed version "1.4.2" and build text, so the version and build labels have
// known text; only the store flag and the update base change between tests.
SettingsView::Build build(bool store, std::string base)
{
    return {"1.4.2", "abc1234 + changes", std::move(base), store};
}

// The window under test and every recorder its services report to.
struct Window
{
    // With no store given, the harness's in-memory preferences are used; a store that is passed in
    // must outlive the Window. The members are declared clock, setup, preferences, so the clock
    // exists before the harness takes it and the harness's preferences exist before the reference
    // binds to them.
    explicit Window(Preferences* store = nullptr)
        : setup(clock, {})
        , preferences(store ? *store : setup.preferences)
    {
    }

    // Defaults to a build that is not from a store and has no update base, shown in the C locale.
    std::unique_ptr<SettingsView> make(
        SettingsView::Build b = build(false, {}), QLocale locale = QLocale::c())
    {
        SettingsView::Services services {
            .testVoice =
                [this](ScriptPlayer::Done heard) {
                    // Counts every press of the test button.
                    ++tests;
                    // Answers at once with testOutcome, so the result label can be checked right
                    // after click() returns.
                    heard(testOutcome);
                },
            .requestNotifications = [this] { ++asks; },
            .openUrl = [this](const QUrl& url) { opened.push_back(url); },
        };
        // Read from the store as it is now, as the application reads it at start.
        settings.push_back(std::make_unique<ferrovel::Settings>(preferences));
        // The view keeps a reference to the Settings, which is why each Settings is held in
        // `settings` for as long as the Window lives.
        return std::make_unique<SettingsView>(
            *setup.model, *settings.back(), std::move(services), std::move(b), std::move(locale), clock);
    }

    ManualClock clock;
    SetupHarness setup;
    Preferences& preferences;
    // One entry for each make(), kept alive while a view reads it; a test clears the vector to
    // take them down before the store itself.
    std::vector<std::unique_ptr<ferrovel::Settings>> settings;
    int tests = 0;
    // The outcome the next test press reports; a test changes it between presses.
    PlayOutcome testOutcome = PlayOutcome::played;
    int asks = 0;
    std::vector<QUrl> opened;
};

} // namespace

TEST(SettingsView, AnEmptyStoreShowsTheDefaultsAndWritesNothingUntilAControlChanges)
{
    // A store backed by a file on disk; removing the file first makes it empty.
    SettingsPreferences store;
    const QString file = store.fileName();
    QFile::remove(file);
    Window t(&store);
    // German uses a 24-hour clock, so the start reads "22:00".
    auto view = t.make(build(false, {}), QLocale(QLocale::German, QLocale::Germany));
    view->show();
    QApplication::processEvents();

    // The width at the usual application font; a larger font changes it.
    EXPECT_EQ(view->width(), 460);
    // The volume starts at the top step, which is full volume.
    EXPECT_EQ(view->volumeSlider().value(), SettingsView::volumeSteps);
    EXPECT_TRUE(view->speakWaitRow().toggle().isChecked());
    EXPECT_TRUE(view->speakCancelledRow().toggle().isChecked());
    EXPECT_TRUE(view->speakDepartedRow().toggle().isChecked());
    EXPECT_EQ(view->departedMinutesPicker().currentText(), QStringLiteral("2 min"));
    EXPECT_EQ(view->departedMinutesPicker().count(), 4);
    EXPECT_FALSE(view->quietHoursRow().toggle().isChecked());
    EXPECT_EQ(view->quietStartEdit().time(), QTime(22, 0));
    EXPECT_EQ(view->quietEndEdit().time(), QTime(8, 0));
    EXPECT_EQ(view->quietStartEdit().text(), QStringLiteral("22:00"));
    EXPECT_TRUE(view->notifyRow().toggle().isChecked());
    // Right after it shows, no control has the keyboard.
    EXPECT_EQ(QApplication::focusWidget() == nullptr || QApplication::focusWidget() == view.get(), true);
    // Showing the window with its defaults has not written the file.
    EXPECT_FALSE(QFile::exists(file));

    view->speakCancelledRow().toggle().click();
    // One changed control creates the file, and the file holds only that key: the untouched volume
    // is still absent.
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_FALSE(SettingsPreferences().readBool(Key::speakCancelled));
    EXPECT_FALSE(store.contains(Key::volume));
}

TEST(SettingsView, ADragOfTheVolumeWritesTheStoreOnceASecondAndTheLastStepIsKept)
{
    // The application's store: writes reach the file in batches.
    ManualClock storeClock(0, 0);
    // Counts the writes that reach the inner store, as a file would receive them.
    ferrovel::testing::CountingPreferences disk;
    // Holds writes back and sends them on the store clock, which only moves when the test advances
    // it.
    auto buffered = std::make_unique<BufferedPreferences>(disk, storeClock);
    Window t(buffered.get());
    auto view = t.make();
    view->show();
    view->volumeSlider().setFocus();
    // Sixty steps ten milliseconds apart: 600 ms in all, which stays within one flush period of
    // the buffered store.
    for (int step = 0; step < 60; ++step) {
        QTest::keyClick(&view->volumeSlider(), Qt::Key_Left);
        storeClock.advance(10);
    }
    // A Left step takes 0.01 off full volume, so 60 steps give 1.0 - 0.6 = 0.4. Reads see this
    // value before anything reaches the disk.
    EXPECT_DOUBLE_EQ(t.preferences.readDouble(Key::volume), 0.4) << "every step reads back at once";
    EXPECT_EQ(disk.writes, 0);
    // Once a whole flush period has passed, the batched steps go out as a single write.
    storeClock.advance(BufferedPreferences::flushMs);
    EXPECT_EQ(disk.writes, 1);
    EXPECT_DOUBLE_EQ(disk.inner.readDouble(Key::volume), 0.4);

    // The last steps before quitting are written when the store is taken down.
    QTest::keyClick(&view->volumeSlider(), Qt::Key_Left);
    // The view and the Settings refer to the buffered store, so they are taken down before it.
    view.reset();
    t.settings.clear();
    // Destroying the buffered store writes the step still pending: a second write, holding 0.39.
    buffered.reset();
    EXPECT_EQ(disk.writes, 2);
    EXPECT_DOUBLE_EQ(disk.inner.readDouble(Key::volume), 0.39);
}

TEST(SettingsView, EachControlWritesItsOwnKeyAtOnce)
{
    Window t;
    auto view = t.make();
    view->show();
    Preferences& p = t.preferences;

    // The speaking switches start on, so one click turns each of them off.
    view->speakWaitRow().toggle().click();
    EXPECT_FALSE(p.readBool(Key::speakWait));
    view->speakDepartedRow().toggle().click();
    EXPECT_FALSE(p.readBool(Key::speakDeparted));
    view->quietHoursRow().toggle().click();
    EXPECT_TRUE(p.readBool(Key::quietHours));
    // The fourth of the four minute choices is 10.
    view->departedMinutesPicker().setCurrentIndex(3);
    EXPECT_EQ(p.readInteger(Key::departedMinutes), 10);
    view->quietEndEdit().setTime(QTime(7, 15));
    // Times are stored as minutes since midnight: 7 * 60 + 15 = 435.
    EXPECT_EQ(p.readInteger(Key::quietEnd), 435);

    view->volumeSlider().setFocus();
    QTest::keyClick(&view->volumeSlider(), Qt::Key_Left);
    EXPECT_DOUBLE_EQ(p.readDouble(Key::volume), 0.99);
    QTest::keyClick(&view->volumeSlider(), Qt::Key_Home);
    // Home moves the slider to its lowest step, which is silence.
    EXPECT_DOUBLE_EQ(p.readDouble(Key::volume), 0.0);

    view->testButton().click();
    EXPECT_EQ(t.tests, 1);
    // A test that was heard shows no result line.
    EXPECT_TRUE(view->testResult().isHidden());
    // Without a sound server the press says so in the Volume section, until a test is heard.
    t.testOutcome = PlayOutcome::noSound;
    view->testButton().click();
    EXPECT_FALSE(view->testResult().isHidden());
    EXPECT_TRUE(view->testResult().text().contains(QStringLiteral("no sound server")));
    t.testOutcome = PlayOutcome::played;
    view->testButton().click();
    EXPECT_TRUE(view->testResult().isHidden());

    // Turning the notification switch on asks the server again; turning it off asks nothing.
    view->notifyRow().toggle().click();
    EXPECT_FALSE(p.readBool(Key::notifyWhenMicBusy));
    EXPECT_EQ(t.asks, 0);
    // Turning it back on writes true and asks for notifications once.
    view->notifyRow().toggle().click();
    EXPECT_TRUE(p.readBool(Key::notifyWhenMicBusy));
    EXPECT_EQ(t.asks, 1);
}

TEST(SettingsView, DimmingKeepsTheValueAndTakesThePartOutOfReach)
{
    Window t;
    // Written before make(), so the view reads 5 when it starts.
    t.preferences.writeInteger(Key::departedMinutes, 5);
    auto view = t.make();
    view->show();
    QWidget& row = view->departedMinutesRow();
    EXPECT_TRUE(row.isEnabled());
    EXPECT_DOUBLE_EQ(SettingsView::opacityOf(row), 1.0);
    // Quiet hours start off: their times are dimmed.
    EXPECT_FALSE(view->quietTimesGroup().isEnabled());
    // Dimmed parts are disabled and drawn at 0.4 opacity.
    EXPECT_DOUBLE_EQ(SettingsView::opacityOf(view->quietTimesGroup()), 0.4);

    // Turning the departed calls off dims their minutes row but leaves its value and the stored
    // key alone.
    view->speakDepartedRow().toggle().click();
    EXPECT_FALSE(row.isEnabled());
    EXPECT_DOUBLE_EQ(SettingsView::opacityOf(row), 0.4);
    EXPECT_EQ(view->departedMinutesPicker().currentText(), QStringLiteral("5 min"));
    EXPECT_EQ(t.preferences.readInteger(Key::departedMinutes), 5);

    view->speakDepartedRow().toggle().click();
    EXPECT_TRUE(row.isEnabled());
    EXPECT_DOUBLE_EQ(SettingsView::opacityOf(row), 1.0);
    EXPECT_EQ(view->departedMinutesPicker().currentText(), QStringLiteral("5 min"));

    // With quiet hours on, their times are back in reach at full opacity.
    view->quietHoursRow().toggle().click();
    EXPECT_TRUE(view->quietTimesGroup().isEnabled());
    EXPECT_DOUBLE_EQ(SettingsView::opacityOf(view->quietTimesGroup()), 1.0);
}

TEST(SettingsView, AValueSetByHandIsShownAsItIsWithoutBeingRewritten)
{
    Window t;
    // The four choices are 1, 2, 5 and 10 minutes, so 3 can only come from a hand-set value; it is
    // still shown, as "3 min".
    t.preferences.writeInteger(Key::departedMinutes, 3);
    // 1530 minutes is past one day; the edit shows 1530 - 1440 = 90 minutes, which is 01:30.
    t.preferences.writeInteger(Key::quietStart, 1440 + 90);
    auto view = t.make();
    EXPECT_EQ(view->departedMinutesPicker().currentText(), QStringLiteral("3 min"));
    EXPECT_EQ(view->quietStartEdit().time(), QTime(1, 30));
    // Showing a value does not write it back: both keys keep what was written by hand.
    EXPECT_EQ(t.preferences.readInteger(Key::departedMinutes), 3);
    EXPECT_EQ(t.preferences.readInteger(Key::quietStart), 1530);
}

TEST(SettingsView, TypingHalfPastElevenAtNightStores1410InA24And12HourLocale)
{
    const struct
    {
        QLocale locale;
        QString shownStart;
        const char* typed;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("22:00"), "2330"},
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("10:00"), "1130p"},
    };
    // In each locale the typed text should give 23:30, which is stored as 23 * 60 + 30 = 1410.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        Window t;
        // Quiet hours on, so the time edits are enabled and accept keys.
        t.preferences.writeBool(Key::quietHours, true);
        auto view = t.make(build(false, {}), c.locale);
        view->show();
        view->activateWindow();
        // Key clicks only reach the edit once its window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        QTimeEdit& edit = view->quietStartEdit();
        EXPECT_TRUE(edit.text().startsWith(c.shownStart)) << edit.text().toStdString();
        // A 12-hour format has an AM/PM section, so an 'A' in the display format tells the two
        // clocks apart.
        const bool twelveHour = edit.displayFormat().contains(QLatin1Char('A'), Qt::CaseInsensitive);
        EXPECT_EQ(twelveHour, c.locale.language() == QLocale::English);
        edit.setFocus();
        // As a user does: the hour field selected, then the digits (and the half of the day) typed over it.
        edit.setSelectedSection(QDateTimeEdit::HourSection);
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.time(), QTime(23, 30)) << edit.text().toStdString();
        EXPECT_EQ(t.preferences.readInteger(Key::quietStart), 1410);
    }
}

TEST(SettingsView, TheUpdatesSectionFollowsTheBuild)
{
    const struct
    {
        bool store;
        std::string base;
        bool button;
        QString note;
    } cases[] = {
        {true, "https://example.org/update", false,
            QStringLiteral("Your software store keeps Ferrovel up to date.")},
        {false, "https://example.org/update", true,
            QStringLiteral("Opens the Ferrovel website in your browser. Ferrovel itself never connects to "
                           "the internet.")},
        {false, "", false, QStringLiteral("Ferrovel itself never connects to the internet.")},
    };
    // A store build shows the store note and no button. A build that is not from a store shows a
    // button only when it has an update base; without one, only the sentence about never
    // connecting is left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note.toStdString());
        Window t;
        auto view = t.make(build(c.store, c.base));
        EXPECT_EQ(view->updateButton() != nullptr, c.button);
        EXPECT_EQ(view->updateNote().text(), c.note);
        // The version and build labels are the same whatever the update case.
        EXPECT_EQ(view->versionLabel().text(), QStringLiteral("Version 1.4.2"));
        EXPECT_EQ(view->buildLabel().text(), QStringLiteral("build abc1234 + changes"));
    }
}

TEST(SettingsView, TheUpdateButtonOpensThePageWithOneVersionItem)
{
    Window t;
    auto view = t.make(build(false, "https://example.org/update"));
    ASSERT_NE(view->updateButton(), nullptr);
    EXPECT_EQ(view->updateButton()->text(), QStringLiteral("Check for updates\u2026"));
    // The click goes to the openUrl service, which records the URL rather than opening a browser.
    view->updateButton()->click();
    ASSERT_EQ(t.opened.size(), 1u);
    const QUrl url = t.opened.front();
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.path(), QStringLiteral("/update"));
    const auto items = QUrlQuery(url).queryItems();
    // The page URL keeps the scheme and path of the base and adds exactly one query item, v,
    // holding the version.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.front().first, QStringLiteral("v"));
    EXPECT_EQ(items.front().second, QStringLiteral("1.4.2"));
}

TEST(SettingsView, TheLoginSwitchShowsWhatTheDesktopReportsAndItsError)
{
    Window t;
    auto view = t.make();
    view->show();
    EXPECT_FALSE(view->loginRow().toggle().isChecked());
    EXPECT_FALSE(view->loginErrorLabel().isVisible());
    view->loginRow().toggle().click();
    // The click reaches the fake login item, whose state the switch then shows.
    EXPECT_TRUE(t.setup.login.enabled);
    EXPECT_TRUE(view->loginRow().toggle().isChecked());

    // From here on every change fails and the fake's state stays enabled.
    t.setup.login.failure = "Could not write the autostart entry";
    view->loginRow().toggle().click();
    // After the failed change the switch still shows on, and the error text is shown beside it.
    EXPECT_TRUE(view->loginRow().toggle().isChecked());
    EXPECT_TRUE(view->loginErrorLabel().isVisible());
    EXPECT_EQ(view->loginErrorLabel().text(), QStringLiteral("Could not write the autostart entry"));
}

TEST(SettingsView, ALargerDesktopFontWidensTheWindow)
{
    const QFont usual = QApplication::font();
    QFont large = usual;
    // A 15-point application font, larger than the usual one.
    large.setPointSizeF(15);
    QApplication::setFont(large);
    Window t;
    auto view = t.make();
    view->show();
    QApplication::processEvents();
    // The window grows to 690 pixels to fit the larger text.
    EXPECT_EQ(view->width(), 690);
    // Puts the usual font back for the tests that follow; EXPECT does not abort the test, so this
    // line runs even when the check fails.
    QApplication::setFont(usual);
}

TEST(StoreBuild, AFlatpakIsAStoreBuild)
{
    ferrovel::testing::TempDir dir;
    // Whether this is a store build depends only on whether the given file exists; the fresh
    // folder has no such file.
    EXPECT_FALSE(StoreBuild::isStoreBuild(dir / ".flatpak-info"));
    std::ofstream(dir / ".flatpak-info") << "[Application]\n";
    EXPECT_TRUE(StoreBuild::isStoreBuild(dir / ".flatpak-info"));
}
