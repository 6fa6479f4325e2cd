#pragma once

#include "core/Clock.h"
#include "widgets/VoiceTest.h"

#include <QLocale>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QTimeEdit;
class QVBoxLayout;

namespace ferrovel {

class EmberSlider;
class Settings;
class SetupModel;
class SmallButton;
class SwitchRow;

// The settings window's content: the station voice (volume, which calls are spoken, when a job counts as
// long, quiet hours, what happens during a call), start at login, and the version with the update page.
// Each control shows its preference key as the voice reads it and writes the key the moment the user
// changes it, and not before; every reader loads the settings afresh, so nobody else needs telling.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int viewWidth = 460;
    static constexpr int margin = 28;
    static constexpr int sectionSpacing = 22;
    static constexpr int rowSpacing = 10;
    static constexpr double dimmedOpacity = 0.4;
    // The slider's steps between silence and full volume.
    static constexpr int volumeSteps = 100;

    // What the window asks of the rest of the application.
    struct Services
    {
        // Plays the test voice and says how it went.
        TestVoice testVoice;
        // Asks the notification server again and logs its answer.
        std::function<void()> requestNotifications;
        // Opens a web page in the user's browser.
        std::function<void(const QUrl&)> openUrl;
    };

    // What this build is: fixed for the life of the process.
    struct Build
    {
        std::string version;
        std::optional<std::string> buildText;
        // The update page; empty when the packager configured none.
        std::string updateBase;
        bool storeBuild = false;

        // This program's own values, worked out once.
        static const Build& current();
    };

    // The controls show settings and change it. services.requestNotifications does nothing and
    // services.openUrl opens the desktop's browser when left empty.
    SettingsView(SetupModel& setup, Settings& settings, Services services, Build build, QLocale locale,
        Clock& clock, QWidget* parent = nullptr);
    ~SettingsView() override;

    // The controls, for the shell's tests and for assistive checks.
    EmberSlider& volumeSlider() const { return *volume_; }
    SmallButton& testButton() const { return *test_; }
    // Says, after a test, why the voice was not heard; hidden while there is nothing to say.
    QLabel& testResult() const { return *testResult_; }
    SwitchRow& speakWaitRow() const { return *speakWait_; }
    SwitchRow& speakCancelledRow() const { return *speakCancelled_; }
    SwitchRow& speakDepartedRow() const { return *speakDeparted_; }
    QWidget& departedMinutesRow() const { return *departedRow_; }
    QComboBox& departedMinutesPicker() const { return *departedMinutes_; }
    SwitchRow& quietHoursRow() const { return *quietHours_; }
    QWidget& quietTimesGroup() const { return *quietGroup_; }
    QTimeEdit& quietStartEdit() const { return *quietStart_; }
    QTimeEdit& quietEndEdit() const { return *quietEnd_; }
    SwitchRow& notifyRow() const { return *notify_; }
    SwitchRow& loginRow() const { return *login_; }
    QLabel& loginErrorLabel() const { return *loginError_; }
    QLabel& versionLabel() const { return *version_; }
    QLabel& buildLabel() const { return *buildText_; }
    // Absent when there is no update page to open.
    SmallButton* updateButton() const { return update_; }
    QLabel& updateNote() const { return *updateNote_; }

    // The address the update button opens, empty when none is configured.
    QUrl updateUrl() const;

    // The opacity a dimmed part is drawn at, 1 when it is not dimmed.
    static double opacityOf(const QWidget& part);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QVBoxLayout* addSection(QVBoxLayout* page, const QString& title);
    QLabel* addNote(QVBoxLayout* section, const QString& text);
    void setDimmed(QWidget& part, bool dimmed);
    void updateLogin();
    void fitHeight();

    SetupModel& setup_;
    Settings& settings_;
    Services services_;
    Build build_;
    QLocale locale_;

    QVBoxLayout* page_ = nullptr;
    EmberSlider* volume_ = nullptr;
    SmallButton* test_ = nullptr;
    QLabel* testResult_ = nullptr;
    SwitchRow* speakWait_ = nullptr;
    SwitchRow* speakCancelled_ = nullptr;
    SwitchRow* speakDeparted_ = nullptr;
    QWidget* departedRow_ = nullptr;
    QComboBox* departedMinutes_ = nullptr;
    SwitchRow* quietHours_ = nullptr;
    QWidget* quietGroup_ = nullptr;
    QTimeEdit* quietStart_ = nullptr;
    QTimeEdit* quietEnd_ = nullptr;
    SwitchRow* notify_ = nullptr;
    SwitchRow* login_ = nullptr;
    QLabel* loginError_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* buildText_ = nullptr;
    SmallButton* update_ = nullptr;
    QLabel* updateNote_ = nullptr;
};

} // namespace ferrovel
