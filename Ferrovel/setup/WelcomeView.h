#pragma once

#include "core/Clock.h"
#include "widgets/VoiceTest.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ferrovel {

class EmberSwitch;
class SetupModel;
class WelcomeCheck;

// The first-run guide: four numbered steps on one dark page 520 wide (copy the setup command, connect the
// folder, start at login, test the voice) and "Done". It shows and drives the setup model and follows
// every change of it, so the checks turn on by themselves while the setup script runs. Enter presses
// "Done" wherever the focus is. The shell puts it in a window; it can also be shown on its own.
class WelcomeView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int pageWidth = 520;

    // clock drives the start-at-login switch's motion.
    WelcomeView(SetupModel& setup, TestVoice testVoice, std::function<void()> done, Clock& clock,
        QWidget* parent = nullptr);
    ~WelcomeView() override;

    // The command the copy button puts on the clipboard: the installed setup script, quoted for a shell.
    static QString installCommand();
    // Replaces it (tests and previews run without an installation).
    void setInstallCommand(const QString& command) { installCommand_ = command; }

    // The parts tests look at.
    QPushButton* copyButton() const { return copyButton_; }
    QPushButton* connectButton() const { return connectButton_; }
    QPushButton* voiceButton() const { return voiceButton_; }
    // Says, after a test, why the voice was not heard; hidden while there is nothing to say.
    QLabel* voiceResult() const { return voiceResult_; }
    QPushButton* doneButton() const { return doneButton_; }
    EmberSwitch* loginSwitch() const { return loginSwitch_; }
    QLabel* moveHint() const { return moveHint_; }
    QLabel* folderError() const { return folderError_; }
    QLabel* loginError() const { return loginError_; }
    // One check per coding agent the setup found (before a setup, Claude Code's), in the setup's order;
    // the check of agent `id`, or null.
    const std::vector<WelcomeCheck*>& agentChecks() const { return agentChecks_; }
    WelcomeCheck* agentCheck(std::string_view id) const;
    WelcomeCheck* claudeCheck() const { return agentCheck("claude"); }
    WelcomeCheck* zshCheck() const { return zshCheck_; }
    WelcomeCheck* bashCheck() const { return bashCheck_; }
    WelcomeCheck* fishCheck() const { return fishCheck_; }
    WelcomeCheck* folderCheck() const { return folderCheck_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showState();
    void showCopied();
    void showConnected();
    void showFolderError();
    void showLogin();
    void fitHeight();

    SetupModel& setup_;
    TestVoice testVoice_;
    std::function<void()> done_;
    QString installCommand_;

    QLabel* moveHint_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QVBoxLayout* agentChecksBox_ = nullptr;
    std::vector<WelcomeCheck*> agentChecks_;
    std::vector<std::string> agentIds_; // the agent of each check; empty for the one saying none was found
    WelcomeCheck* zshCheck_ = nullptr;
    WelcomeCheck* bashCheck_ = nullptr;
    WelcomeCheck* fishCheck_ = nullptr;
    QPushButton* connectButton_ = nullptr;
    WelcomeCheck* folderCheck_ = nullptr;
    QLabel* folderError_ = nullptr;
    EmberSwitch* loginSwitch_ = nullptr;
    QLabel* loginError_ = nullptr;
    QPushButton* voiceButton_ = nullptr;
    QLabel* voiceResult_ = nullptr;
    QPushButton* doneButton_ = nullptr;
};

// One line of the page's checklist: a mark ("✓" on, "○" off), a label and an optional note.
class WelcomeCheck : public QWidget
{
    Q_OBJECT

public:
    explicit WelcomeCheck(const QString& label, QWidget* parent = nullptr);

    void setState(bool on, const QString& note = {});
    QString label() const { return label_; }
    bool isOn() const { return on_; }
    QString note() const;
    QString markText() const;

private:
    QString label_;
    bool on_ = false;
    QLabel* mark_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* note_ = nullptr;
};

} // namespace ferrovel
