/*
 * Tests the setup page and the folder dialog it opens. Each page test builds a SetupModel through
 * SetupFixture, then drives the page's buttons, switches and keys. It checks their text,
 * visibility, geometry and the calls the fakes record. Time moves only through the fixture's
 * manual clock. Setup-file changes reach the page either by an explicit refresh or by spinning the
 * event loop until the page shows them. The last two tests check DialogFolderChooser on its own,
 * on a real QFileDialog.
 */
#include "setup/WelcomeView.h"

#include "QtEventLoop.h"
#include "SetupFixture.h"
#include "setup/DialogFolderChooser.h"
#include "theme/EmberSwitch.h"
#include "theme/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace ferrovel;
using namespace ferrovel::testing;

namespace {

// Builds a version-2 setup file; bash is a raw JSON fragment spliced in after zsh. For example,
// setupJson(true, false, "") gives {"setupVersion":2,"claude":true,"zsh":false,"at":1}, with no
// bash or fish keys at all.
std::string setupJson(bool claude, bool zsh, const char* bash)
{
    return std::string("{\"setupVersion\":2,\"claude\":") + (claude ? "true" : "false")
        + ",\"zsh\":" + (zsh ? "true" : "false") + bash + ",\"at\":1}";
}

// A view on a started model, with the voice test and "Done" counted.
struct ViewFixture : SetupFixture
{
    // The login default is stored before make() so it is already in the preferences when the model
    // is built. start = false leaves the model unstarted, but every test here uses the default.
    explicit ViewFixture(bool start = true)
    {
        prefs.writeBool(SetupModel::loginDefaultKey, true);
        model = make();
        if (start)
            model->start();
        // The voice callback answers at once with whatever voiceOutcome holds at that click, so a
        // test can change the outcome between presses. The Done callback only counts.
        view = std::make_unique<WelcomeView>(
            *model,
            [this](ScriptPlayer::Done heard) {
                ++voiceTests;
                heard(voiceOutcome);
            },
            [this] { ++dones; }, clock);
        // The copy test expects exactly this quoted string on the clipboard.
        view->setInstallCommand(QStringLiteral("'/usr/share/ferrovel/setup/install.sh'"));
    }

    // Declared before view, so the view, which holds a reference to *model, is destroyed first.
    std::unique_ptr<SetupModel> model;
    std::unique_ptr<WelcomeView> view;
    int voiceTests = 0;
    PlayOutcome voiceOutcome = PlayOutcome::played;
    int dones = 0;
};

// The label must revert on the clock's 2000th millisecond and not before: at 1999 ms it still
// reads Copied, and one more millisecond restores it.
TEST(WelcomeView, CopyPutsTheCommandOnTheClipboardAndReadsCopiedForTwoSeconds)
{
    ViewFixture f;
    f.view->show();
    QPushButton* copy = f.view->copyButton();
    const QRect before = copy->geometry();
    EXPECT_EQ(copy->text(), QStringLiteral("Copy setup command"));
    EXPECT_GE(copy->width(), copy->fontMetrics().horizontalAdvance(copy->text()));
    copy->click();
    EXPECT_EQ(f.clipboard, std::vector<QString> {QStringLiteral("'/usr/share/ferrovel/setup/install.sh'")});
    EXPECT_EQ(copy->text(), QStringLiteral("Copied"));
    // Pending layout requests are applied first, so the geometry check sees any resize the new,
    // shorter label would cause.
    QApplication::sendPostedEvents();
    EXPECT_EQ(copy->geometry(), before) << "the button and the checks beside it stay where they are";
    EXPECT_EQ(copy->accessibleName(), QStringLiteral("Copied"));
    f.clock.advance(1999);
    EXPECT_EQ(copy->text(), QStringLiteral("Copied"));
    f.clock.advance(1);
    EXPECT_EQ(copy->text(), QStringLiteral("Copy setup command"));
}

// Each case starts a fresh page, writes the file if there is one, and refreshes. The zsh row
// carries the "No shell hooks" note only when claude is on and no shell hook is. A version-1 file
// still shows its flags, while unparsable "{" leaves every check off.
TEST(WelcomeView, TheChecksShowTheSetupFile)
{
    const QString noShell = QStringLiteral("No shell hooks. Agents work.");
    const struct
    {
        const char* name;
        std::optional<std::string> file;
        bool claude, zsh, bash, fish;
        QString note;
    } cases[] = {
        {"no file", std::nullopt, false, false, false, false, {}},
        {"garbage", "{", false, false, false, false, {}},
        {"claude only, before bash was known", setupJson(true, false, ""), true, false, false, false,
            noShell},
        {"claude only, bash and fish false", setupJson(true, false, ",\"bash\":false,\"fish\":false"), true,
            false, false, false, noShell},
        {"zsh", setupJson(true, true, ""), true, true, false, false, {}},
        {"bash", setupJson(false, false, ",\"bash\":true"), false, false, true, false, {}},
        {"fish alone", setupJson(true, false, ",\"bash\":false,\"fish\":true"), true, false, false, true, {}},
        {"everything", setupJson(true, true, ",\"bash\":true,\"fish\":true"), true, true, true, true, {}},
        {"outdated shows its flags", R"({"setupVersion":1,"claude":true,"zsh":false,"at":1})", true, false,
            false, false, noShell},
    };
    // SCOPED_TRACE tags any failure with the case's name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFixture f;
        if (c.file)
            f.writeSetup(*c.file);
        // Refreshed by hand, so no event-loop wait is needed here.
        f.model->refresh();
        EXPECT_EQ(f.view->claudeCheck()->isOn(), c.claude);
        EXPECT_EQ(f.view->zshCheck()->isOn(), c.zsh);
        EXPECT_EQ(f.view->bashCheck()->isOn(), c.bash);
        EXPECT_EQ(f.view->fishCheck()->isOn(), c.fish);
        EXPECT_EQ(f.view->zshCheck()->note(), c.note);
        EXPECT_EQ(f.view->claudeCheck()->markText(), c.claude ? QStringLiteral("✓") : QStringLiteral("○"));
    }
}

// No refresh here. The file written after the page is shown must reach it through the event loop,
// which runUntil spins until the zsh check turns on.
TEST(WelcomeView, ASetupFileWrittenWhileTheWindowIsOpenTurnsTheChecksOn)
{
    ViewFixture f;
    f.view->show();
    ASSERT_FALSE(f.view->claudeCheck()->isOn());
    f.writeSetup(setupJson(true, true, ""));
    EXPECT_TRUE(runUntil([&] { return f.view->zshCheck()->isOn(); }));
    EXPECT_TRUE(f.view->claudeCheck()->isOn());
}

// A path under /Volumes counts as one that must be moved, and /usr/bin does not. Each pass gets
// its own sandbox and fixture. Empty callbacks are enough because neither voice nor Done is
// pressed.
TEST(WelcomeView, AnAppThatMustBeMovedShowsTheHintAndDisablesCopyAndConnect)
{
    for (const bool mustMove : {false, true}) {
        Sandboxed sandbox;
        SetupFixture f;
        f.appPath = mustMove ? "/Volumes/Ferrovel/ferrovel" : "/usr/bin/ferrovel";
        auto model = f.make();
        model->start();
        WelcomeView view(*model, {}, {}, f.clock);
        EXPECT_EQ(view.moveHint()->isVisibleTo(&view), mustMove);
        EXPECT_EQ(view.copyButton()->isEnabled(), !mustMove);
        EXPECT_EQ(view.connectButton()->isEnabled(), !mustMove);
    }
}

// The click asks the fake chooser, and answer() hands back the pick. Documents is the wrong
// folder: the error shows, the page grows, and Connect stays enabled for another try.
TEST(WelcomeView, AWrongFolderShowsTheMessageUnderStepTwoAndTheRightOneConnects)
{
    Sandboxed sandbox;
    ViewFixture f;
    const int heightBefore = f.view->height();
    QPushButton* connect = f.view->connectButton();
    EXPECT_FALSE(f.view->folderError()->isVisibleTo(f.view.get()));
    connect->click();
    f.chooser.answer(f.home() / "Documents");
    EXPECT_TRUE(f.view->folderError()->isVisibleTo(f.view.get()));
    EXPECT_EQ(
        f.view->folderError()->text(), QStringLiteral("Choose the folder .ferrovel in your home folder."));
    EXPECT_GT(f.view->height(), heightBefore) << "the page grows to show the message";
    EXPECT_TRUE(connect->isEnabled());
    EXPECT_FALSE(f.view->folderCheck()->isOn());

    // The shared folder is created before it is chosen, so the second answer names a folder that
    // exists. After that answer, the button reads Connected, is disabled, and the page returns to
    // its first height.
    std::filesystem::create_directories(f.shared());
    connect->click();
    f.chooser.answer(f.shared());
    EXPECT_FALSE(f.view->folderError()->isVisibleTo(f.view.get()));
    EXPECT_EQ(connect->text(), QStringLiteral("Connected"));
    EXPECT_FALSE(connect->isEnabled());
    EXPECT_TRUE(f.view->folderCheck()->isOn());
    EXPECT_EQ(f.view->height(), heightBefore);
}

// The first click asks the login fake to turn on, and that call is recorded. The second click asks
// to turn off and fails: the switch stays checked and the error label shows the failure text word
// for word.
TEST(WelcomeView, TheLoginSwitchShowsWhatTheDesktopReports)
{
    ViewFixture f;
    EmberSwitch* login = f.view->loginSwitch();
    EXPECT_FALSE(login->isChecked());
    login->click();
    EXPECT_EQ(f.login.calls, std::vector<bool> {true});
    EXPECT_TRUE(login->isChecked());
    EXPECT_FALSE(f.view->loginError()->isVisibleTo(f.view.get()));

    f.login.failure = "Permission denied (/home/u/.config/autostart)";
    login->click();
    EXPECT_TRUE(login->isChecked()) << "the switch snaps back to what the desktop still has";
    EXPECT_TRUE(f.view->loginError()->isVisibleTo(f.view.get()));
    EXPECT_EQ(f.view->loginError()->text(), QStringLiteral("Permission denied (/home/u/.config/autostart)"));
}

// Return on the page, the copy button and the login switch, plus keypad Enter, make four presses
// of Done, because Done is the default button. The copy button does not copy on Return.
TEST(WelcomeView, EnterPressesDoneWhereverTheFocusIsAndTestVoiceTestsTheVoice)
{
    ViewFixture f;
    f.view->show();
    EXPECT_TRUE(f.view->doneButton()->isDefault());
    for (QWidget* focus :
        std::initializer_list<QWidget*> {f.view.get(), f.view->copyButton(), f.view->loginSwitch()}) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Return);
    }
    QTest::keyClick(f.view.get(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(f.dones, 4);
    EXPECT_EQ(f.clipboard.size(), 0u) << "Enter on the copy button presses Done, not copy";
    f.view->voiceButton()->click();
    EXPECT_EQ(f.voiceTests, 1);
    EXPECT_FALSE(f.view->voiceResult()->isVisible());
    // Without a sound server the press says so, right under the button, until a test is heard.
    f.voiceOutcome = PlayOutcome::noSound;
    f.view->voiceButton()->click();
    EXPECT_TRUE(f.view->voiceResult()->isVisible());
    EXPECT_TRUE(f.view->voiceResult()->text().contains(QStringLiteral("no sound server")));
    // The result sits wholly below the button: the button's bottom edge is above the result's top
    // edge.
    EXPECT_LT(f.view->voiceButton()->geometry().bottom(), f.view->voiceResult()->geometry().top());
    f.voiceOutcome = PlayOutcome::played;
    f.view->voiceButton()->click();
    EXPECT_FALSE(f.view->voiceResult()->isVisible());
}

// The app palette is set light and restored afterwards, so later tests in the process keep theirs.
// The inner scope destroys the page before the restore.
TEST(WelcomeView, IsDarkAndFixedWidthUnderALightDesktopAndNamesEveryControl)
{
    const QPalette saved = QApplication::palette();
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    QApplication::setPalette(light);
    {
        ViewFixture f;
        EXPECT_EQ(f.view->width(), 520);
        const QImage image = f.view->grab().toImage();
        // Pixels 5 in from opposite corners must be the theme's page colour, not the light window
        // colour.
        EXPECT_EQ(QColor(image.pixel(5, 5)), Theme::page());
        EXPECT_EQ(QColor(image.pixel(image.width() - 5, image.height() - 5)), Theme::page());
        for (auto* control : f.view->findChildren<QAbstractButton*>())
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
        for (auto* check : f.view->findChildren<WelcomeCheck*>())
            EXPECT_FALSE(check->accessibleName().isEmpty());
        EXPECT_EQ(f.view->loginSwitch()->accessibleName(), QStringLiteral("Start Ferrovel when you log in"));
    }
    QApplication::setPalette(saved);
}

// All label texts are gathered once. Each expected phrase must appear among them, and no text may
// contain any of the listed foreign words.
TEST(WelcomeView, TheTextsSpeakOfThisDesktop)
{
    ViewFixture f;
    QStringList texts;
    for (auto* label : f.view->findChildren<QLabel*>())
        texts << label->text();
    for (const char* expected : {"Paste it in a terminal. Press Enter. Then do step 2.",
             "Ferrovel reads its events from the folder .ferrovel in your home folder. Nothing leaves your "
             "computer.",
             "It starts with the tray icon only.", "Set up Ferrovel", "Four steps. About one minute.",
             "Copy the setup command", "Connect the folder", "Start at login", "Test the voice",
             "Start Ferrovel when you log in"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    for (const QString& text : texts)
        for (const char* foreign : {"Mac", "Terminal", "Return", "menu-bar"})
            EXPECT_FALSE(text.contains(QString::fromUtf8(foreign))) << text.toStdString();
}

} // namespace

namespace {

// Only the dialog's setup is tested here; no folder is chosen.
TEST(DialogFolderChooser, AsksForOneFolderShowingHiddenOnesWithTheInstruction)
{
    TempDir dir;
    std::filesystem::create_directories(dir / ".ferrovel");
    std::unique_ptr<QFileDialog> dialog(DialogFolderChooser::makeDialog(dir.path()));
    // Delete-on-close is turned off so the unique_ptr stays the dialog's only owner.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_TRUE(dialog->testOption(QFileDialog::ReadOnly)) << "no new folders";
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(dialog->filter().testFlag(QDir::Hidden));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Connect"));
    EXPECT_EQ(dialog->directory().absolutePath().toStdString(), dir.path().string());
    dialog->show();
    auto* message = dialog->findChild<QLabel*>(QStringLiteral("folderChooserMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), QStringLiteral("Choose the folder .ferrovel in your home folder."));
}

// Choosing again while the dialog is open returns the same dialog instead of opening a second one.
TEST(DialogFolderChooser, HandsOverTheChosenFolderOnceAndOnlyOneDialogAtATime)
{
    TempDir dir;
    std::filesystem::create_directories(dir / ".ferrovel");
    DialogFolderChooser chooser;
    std::vector<std::filesystem::path> chosen;
    chooser.choose(dir.path(), [&](std::filesystem::path folder) { chosen.push_back(folder); });
    QPointer<QFileDialog> dialog = chooser.dialog();
    ASSERT_NE(dialog, nullptr);
    chooser.choose(dir.path(), [&](std::filesystem::path folder) { chosen.push_back(folder); });
    EXPECT_EQ(chooser.dialog(), dialog.data()) << "asking again raises the open dialog";

    dialog->selectFile(QString::fromStdString((dir / ".ferrovel").string()));
    // One accept hands the folder over once, even though choose was called twice.
    static_cast<QDialog*>(dialog.data())->accept(); // what the "Connect" button does
    EXPECT_EQ(chosen, std::vector<std::filesystem::path> {dir / ".ferrovel"});
    EXPECT_FALSE(dialog->isVisible());
    // Deferred deletes are flushed so the QPointer can see the dialog is gone and the chooser no
    // longer points to it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "the dialog goes once it is closed";
    EXPECT_EQ(chooser.dialog(), nullptr);
}

} // namespace
