/*
 * Builds the settings panel as one fixed-width column of titled sections, each made by addSection
 * and closed by addNote. Each control is seeded once from Settings::voice() and writes back
 * through a Settings setter when the user changes it. The speak and quiet-hours switches also
 * follow the settings' change signals, and the login switch follows what SetupModel reports. Parts
 * that depend on a switch are dimmed and disabled while it is off. The panel's height is refitted
 * to its content whenever its layout asks for it.
 */
#include "settings/SettingsView.h"

#include "board/StatusLook.h"
#include "core/BuildInfo.h"
#include "core/UpdateLink.h"
#include "core/VoiceSettings.h"
#include "model/CoreText.h"
#include "model/Settings.h"
#include "platform/QtText.h"
#include "settings/EmberSlider.h"
#include "settings/StoreBuild.h"
#include "settings/SwitchRow.h"
#include "settings/SymbolIcon.h"
#include "setup/SetupModel.h"
#include "theme/EmberSwitch.h"
#include "theme/Theme.h"
#include "theme/ThemePalette.h"
#include "widgets/FitHeight.h"
#include "widgets/Fonts.h"
#include "widgets/Label.h"
#include "widgets/SmallButton.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace ferrovel {

namespace {

constexpr int minutesPerDay = 24 * 60;

// A minute of the day as a time on the clock; a hand-edited value outside the day is taken modulo a day.
QTime timeOf(std::int64_t minute)
{
    // Taken modulo twice so that a negative minute lands in the day: -30 % 1440 is -30 in C++,
    // plus 1440 is 1410, then % 1440 gives 1410, which is 23:30.
    const auto m = static_cast<int>(((minute % minutesPerDay) + minutesPerDay) % minutesPerDay);
    return QTime(m / 60, m % 60);
}

std::int64_t minuteOf(const QTime& time)
{
    return time.hour() * 60 + time.minute();
}

// The locale's short time format (12- or 24-hour, its own separators) with hours and minutes only.
QString hoursAndMinutes(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Removes the seconds with the separator before them and any fraction, so a format such as
    // "HH:mm:ss" becomes "HH:mm"; trimmed drops any space left at either end.
    static const QRegularExpression seconds(QStringLiteral("[:.]?s{1,2}(\\.z+)?"));
    format.remove(seconds);
    return format.trimmed();
}

QTimeEdit* makeTimeEdit(std::int64_t minute, const QLocale& locale, const QString& name, QWidget* parent)
{
    auto* edit = new QTimeEdit(parent);
    edit->setLocale(locale);
    edit->setDisplayFormat(hoursAndMinutes(locale));
    edit->setTime(timeOf(minute));
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFont(Fonts::system(13));
    // Wrapping lets stepping past either end of the day roll over to the other instead of
    // stopping.
    edit->setWrapping(true);
    edit->setAccessibleName(name);
    return edit;
}

} // namespace

const SettingsView::Build& SettingsView::Build::current()
{
    // Built on the first call and kept for the rest of the process, so later calls return the same
    // object.
    static const Build build = [] {
        const BuildInfo::Dictionary& info = BuildInfo::mainInfo();
        return Build {BuildInfo::version(info), BuildInfo::buildText(BuildInfo::commit(info)),
            std::string(UpdateLink::base()), StoreBuild::isStoreBuild()};
    }();
    return build;
}

SettingsView::SettingsView(SetupModel& setup, Settings& values, Services services, Build build,
    QLocale locale, Clock& clock, QWidget* parent)
    : QWidget(parent)
    , setup_(setup)
    , settings_(values)
    , services_(std::move(services))
    , build_(std::move(build))
    , locale_(std::move(locale))
{
    // Absent callbacks get defaults so the handlers below can call them without checking;
    // testVoice gets none and is checked at each click instead.
    if (!services_.requestNotifications)
        services_.requestNotifications = [] {};
    if (!services_.openUrl)
        services_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    setPalette(Theme::palette(Theme::page()));
    setAutoFillBackground(true);
    setFixedWidth(Fonts::scaled(viewWidth));
    setLocale(locale_);

    // What the voice itself would read now: absent keys give their defaults, stored ones are held in range.
    const VoiceSettings settings = settings_.voice();

    page_ = new QVBoxLayout(this);
    page_->setContentsMargins(margin, margin, margin, margin);
    page_->setSpacing(sectionSpacing);

    // Volume.
    {
        QVBoxLayout* section = addSection(page_, tr("Volume"));
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new SymbolIcon(QStringLiteral("audio-volume-low-symbolic"),
            SymbolIcon::Fallback::volumeLow, Theme::muted(), this));
        volume_ = new EmberSlider(this);
        volume_->setRange(0, volumeSteps);
        volume_->setPageStep(10);
        // The stored volume is a share of full volume, and the slider works in whole steps, so the
        // value is rounded to the nearest step.
        volume_->setValue(qRound(settings.volume * volumeSteps));
        volume_->setAccessibleName(tr("Volume"));
        row->addWidget(volume_, 1);
        row->addWidget(new SymbolIcon(QStringLiteral("audio-volume-high-symbolic"),
            SymbolIcon::Fallback::volumeHigh, Theme::muted(), this));
        test_ = new SmallButton(tr("Test"), this);
        test_->setAccessibleDescription(tr("Plays a test call at this volume"));
        row->addWidget(test_);
        section->addLayout(row);
        testResult_ = addNote(section, QString());
        setLabelColour(testResult_, Theme::redFg());
        testResult_->hide();
        // A screen reader reads a slider's bare number; the description says what it is in words.
        const auto describeVolume = [this](int v) {
            volume_->setAccessibleDescription(v == 0 ? tr("Silent") : tr("%1 percent").arg(v));
        };
        describeVolume(volume_->value());
        // Connected after the initial setValue, so seeding the slider writes nothing back to the
        // settings.
        connect(volume_, &QAbstractSlider::valueChanged, this, [this, describeVolume](int v) {
            settings_.setVolume(double(v) / volumeSteps);
            describeVolume(v);
        });
        connect(test_, &QAbstractButton::clicked, this, [this] {
            if (!services_.testVoice)
                return;
            // The test outcome may arrive after the view is gone; the guarded pointer turns that
            // late callback into nothing. An outcome with no text hides the note.
            QPointer<SettingsView> self(this);
            services_.testVoice([self](PlayOutcome outcome) {
                if (!self)
                    return;
                const QString why = voiceTestText(outcome);
                self->testResult_->setText(why);
                self->testResult_->setVisible(!why.isEmpty());
            });
        });
    }

    // Speak when.
    {
        QVBoxLayout* section = addSection(page_, tr("Speak when"));
        // A switch sets its setting and follows it, whoever changes it.
        const auto bind = [&](SwitchRow*& row, const QString& title, const QString& word, const QString& does,
                              void (Settings::*set)(bool), void (Settings::*changed)(bool), bool on) {
            row = new SwitchRow(title, word, 12, clock, this);
            row->toggle().setAccessibleDescription(does);
            row->toggle().setChecked(on);
            // clicked fires only for the user's own toggling, so the setChecked driven by the
            // settings' signal does not write the setting back and loop.
            connect(&row->toggle(), &QAbstractButton::clicked, &settings_, set);
            connect(&settings_, changed, &row->toggle(), &QAbstractButton::setChecked);
            section->addWidget(row);
        };
        bind(speakWait_, tr("An agent needs you"), statusLook(TrainStatus::ferrovel).text,
            tr("Speak when an agent needs you"), &Settings::setSpeakWait, &Settings::speakWaitChanged,
            settings.speakWait);
        bind(speakCancelled_, tr("A command failed"), statusLook(TrainStatus::cancelled).text,
            tr("Speak when a command fails"), &Settings::setSpeakCancelled, &Settings::speakCancelledChanged,
            settings.speakCancelled);
        bind(speakDeparted_, tr("A long job is done"), statusLook(TrainStatus::departed).text,
            tr("Speak when a long job is done"), &Settings::setSpeakDeparted, &Settings::speakDepartedChanged,
            settings.speakDeparted);

        departedRow_ = new QWidget(this);
        auto* row = new QHBoxLayout(departedRow_);
        row->setContentsMargins(2, 0, 0, 0);
        row->setSpacing(8);
        QLabel* longAfter
            = makeLabel(tr("A job is long after"), Fonts::system(13), Theme::soft(), departedRow_);
        row->addWidget(longAfter);
        departedMinutes_ = new QComboBox(departedRow_);
        // On this desktop a combo box is named by its choice; the label it is labelled by says what it sets.
        longAfter->setBuddy(departedMinutes_);
        departedMinutes_->setFont(Fonts::system(13));
        departedMinutes_->setAccessibleName(tr("A job is long after"));
        std::vector<std::int64_t> choices(
            VoiceSettings::departedChoices.begin(), VoiceSettings::departedChoices.end());
        // A value set outside this window is shown as it is rather than as a choice it is not.
        if (std::find(choices.begin(), choices.end(), settings.departedMinutes) == choices.end()) {
            choices.push_back(settings.departedMinutes);
            std::sort(choices.begin(), choices.end());
        }
        for (const std::int64_t minutes : choices)
            departedMinutes_->addItem(tr("%1 min").arg(minutes), QVariant::fromValue<qint64>(minutes));
        departedMinutes_->setCurrentIndex(
            departedMinutes_->findData(QVariant::fromValue<qint64>(settings.departedMinutes)));
        // The choice reads "2 min"; the description says the rule it sets in words.
        const auto describeMinutes = [this] {
            const qint64 minutes = departedMinutes_->currentData().toLongLong();
            departedMinutes_->setAccessibleDescription(minutes == 1
                    ? tr("A job that runs 1 minute or more is called when it is done")
                    : tr("A job that runs %n minutes or more is called when it is done", nullptr,
                        int(minutes)));
        };
        describeMinutes();
        connect(departedMinutes_, &QComboBox::currentIndexChanged, this, [this, describeMinutes](int index) {
            // The index is -1 when the combo is emptied; the setting is then left as it was.
            if (index >= 0)
                settings_.setDepartedMinutes(departedMinutes_->itemData(index).toLongLong());
            describeMinutes();
        });
        row->addWidget(departedMinutes_);
        row->addStretch(1);
        section->addWidget(departedRow_);
        // The row starts dimmed to match the stored switch; the toggled handler below keeps it in
        // step afterwards.
        setDimmed(*departedRow_, !settings.speakDeparted);
        // toggled, unlike clicked, also fires when the settings' signal sets the switch, so the
        // row dims for changes made anywhere.
        connect(&speakDeparted_->toggle(), &QAbstractButton::toggled, this,
            [this](bool on) { setDimmed(*departedRow_, !on); });

        addNote(
            section, tr("The board shows every event. A call you turn off shows on the ticker as silent."));
    }

    // Quiet hours.
    {
        QVBoxLayout* section = addSection(page_, tr("Quiet hours"));
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        // The switch's title is its accessible name only: the section title says it already.
        quietHours_ = new SwitchRow(QString(), QString(), 0, clock, this);
        quietHours_->toggle().setAccessibleName(tr("Quiet hours"));
        quietHours_->toggle().setAccessibleDescription(
            tr("Keeps the voice silent between the two times that follow"));
        quietHours_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        quietHours_->toggle().setChecked(settings.quietHours);
        row->addWidget(quietHours_);

        quietGroup_ = new QWidget(this);
        auto* group = new QHBoxLayout(quietGroup_);
        group->setContentsMargins(0, 0, 0, 0);
        group->setSpacing(10);
        group->addWidget(makeLabel(tr("From"), Fonts::system(13), Theme::soft(), quietGroup_));
        quietStart_ = makeTimeEdit(settings.quietStart, locale_, tr("Quiet hours from"), quietGroup_);
        group->addWidget(quietStart_);
        group->addWidget(makeLabel(tr("to"), Fonts::system(13), Theme::soft(), quietGroup_));
        quietEnd_ = makeTimeEdit(settings.quietEnd, locale_, tr("Quiet hours to"), quietGroup_);
        group->addWidget(quietEnd_);
        row->addWidget(quietGroup_);
        row->addStretch(1);
        section->addLayout(row);
        setDimmed(*quietGroup_, !settings.quietHours);

        // The same split as in the speak switches: clicked writes the setting, the settings'
        // signal sets the switch, and toggled dims the times for both.
        connect(&quietHours_->toggle(), &QAbstractButton::clicked, &settings_, &Settings::setQuietHours);
        connect(
            &settings_, &Settings::quietHoursChanged, &quietHours_->toggle(), &QAbstractButton::setChecked);
        connect(&quietHours_->toggle(), &QAbstractButton::toggled, this,
            [this](bool on) { setDimmed(*quietGroup_, !on); });
        // Each time editor is described by the whole quiet span, so either one read alone says both ends.
        const auto describeQuiet = [this] {
            const QString span = tr("No voice from %1 to %2").arg(quietStart_->text(), quietEnd_->text());
            quietStart_->setAccessibleDescription(span);
            quietEnd_->setAccessibleDescription(span);
        };
        describeQuiet();
        // Connected after makeTimeEdit has set both times, so the starting values are not written
        // back; each later edit stores the minute of the day.
        connect(quietStart_, &QTimeEdit::timeChanged, this, [this, describeQuiet](const QTime& t) {
            settings_.setQuietStart(minuteOf(t));
            describeQuiet();
        });
        connect(quietEnd_, &QTimeEdit::timeChanged, this, [this, describeQuiet](const QTime& t) {
            settings_.setQuietEnd(minuteOf(t));
            describeQuiet();
        });

        addNote(section, tr("No voice in this time. The board still updates."));
    }

    // During a call.
    {
        QVBoxLayout* section = addSection(page_, tr("During a call"));
        notify_ = new SwitchRow(tr("Show a notification instead"), QString(), 12, clock, this);
        notify_->toggle().setChecked(settings.notifyWhenMicBusy);
        notify_->toggle().setAccessibleDescription(
            tr("While an app uses the microphone, shows a silent notification instead of speaking"));
        // This switch writes its setting on click but, unlike the speak switches, does not follow
        // the setting when it changes elsewhere.
        connect(&notify_->toggle(), &QAbstractButton::clicked, this, [this](bool on) {
            settings_.setNotifyWhenMicBusy(on);
            // The server may have gone since start-up; asking again tells the log whether calls can show.
            if (on)
                services_.requestNotifications();
        });
        section->addWidget(notify_);
        addNote(section,
            tr("When an app uses the microphone, the voice is silent. The call shows as a notification, "
               "with no sound."));
    }

    // General.
    {
        QVBoxLayout* section = addSection(page_, tr("General"));
        login_ = new SwitchRow(tr("Start Ferrovel when you log in"), QString(), 12, clock, this);
        login_->toggle().setAccessibleDescription(tr("Starts Ferrovel in the tray each time you log in"));
        connect(&login_->toggle(), &QAbstractButton::clicked, this, [this](bool on) {
            // After asking, the switch is set again to what the desktop reports, so a request that
            // fails turns it back and shows the error below it.
            setup_.setLogin(on);
            updateLogin();
        });
        section->addWidget(login_);
        loginError_ = makeLabel(QString(), Fonts::system(12), Theme::redFg(), this);
        loginError_->setWordWrap(true);
        loginError_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        section->addWidget(loginError_);
        connect(&setup_, &SetupModel::loginEnabledChanged, this, &SettingsView::updateLogin);
        connect(&setup_, &SetupModel::loginErrorChanged, this, &SettingsView::updateLogin);
        // Called once here and then on both SetupModel signals, so the switch and the error start
        // right and stay right.
        updateLogin();
    }

    // Updates.
    {
        QVBoxLayout* section = addSection(page_, tr("Updates"));
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(2);
        version_ = makeLabel(
            tr("Version %1").arg(toQString(build_.version)), Fonts::system(14), Theme::text(), this);
        lines->addWidget(version_);
        buildText_
            = makeLabel(build_.buildText ? tr("build %1").arg(toQString(*build_.buildText)) : QString(),
                Fonts::mono(12), Theme::muted(), this);
        buildText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // The keyboard reaches it to copy it; the description says what the code is.
        buildText_->setAccessibleDescription(tr("The exact build of this version, to copy into a report"));
        buildText_->setVisible(build_.buildText.has_value());
        lines->addWidget(buildText_);
        row->addLayout(lines);
        row->addStretch(1);
        // The button is offered only to builds that are not from a store and have an update base;
        // the note below then has three cases to match.
        const bool offersPage = !build_.storeBuild && !build_.updateBase.empty();
        if (offersPage) {
            update_ = new SmallButton(tr("Check for updates\u2026"), this);
            update_->setAccessibleDescription(tr("Opens the Ferrovel website in your browser"));
            connect(update_, &QAbstractButton::clicked, this, [this] { services_.openUrl(updateUrl()); });
            row->addWidget(update_, 0, Qt::AlignVCenter);
        }
        section->addLayout(row);
        QString note;
        if (build_.storeBuild)
            note = tr("Your software store keeps Ferrovel up to date.");
        else if (offersPage)
            note = tr("Opens the Ferrovel website in your browser. Ferrovel itself never connects to the "
                      "internet.");
        else
            note = tr("Ferrovel itself never connects to the internet.");
        updateNote_ = addNote(section, note);
    }

    // The first fit, once every section is laid out; event keeps it up to date from here on.
    fitHeight();
}

SettingsView::~SettingsView() = default;

QVBoxLayout* SettingsView::addSection(QVBoxLayout* page, const QString& title)
{
    // Each section is a column headed by its title in capitals; the caller adds its rows, and
    // usually a note, after.
    auto* section = new QVBoxLayout;
    section->setSpacing(rowSpacing);
    section->addWidget(makeLabel(title.toUpper(), Fonts::mono(11, QFont::Medium, 0.9), Theme::label(), this));
    page->addLayout(section);
    return section;
}

QLabel* SettingsView::addNote(QVBoxLayout* section, const QString& text)
{
    QLabel* note = makeLabel(text, Fonts::system(12), Theme::muted(), this);
    note->setWordWrap(true);
    section->addWidget(note);
    return note;
}

void SettingsView::setDimmed(QWidget& part, bool dimmed)
{
    // Dimmed parts keep their values; they are only out of reach until their switch is on again.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(part.graphicsEffect());
    // The effect is made once per part and reused on each later call.
    if (!effect) {
        effect = new QGraphicsOpacityEffect(&part);
        part.setGraphicsEffect(effect);
    }
    effect->setOpacity(dimmed ? dimmedOpacity : 1.0);
    // The effect is enabled only while dimmed, so a part that is on is painted without it;
    // disabling the part keeps Tab and clicks off it.
    effect->setEnabled(dimmed);
    part.setEnabled(!dimmed);
}

double SettingsView::opacityOf(const QWidget& part)
{
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(part.graphicsEffect());
    // A part with no effect, or with its effect disabled, counts as fully opaque.
    return effect && effect->isEnabled() ? effect->opacity() : 1.0;
}

void SettingsView::updateLogin()
{
    // The switch shows what the desktop reports, whatever was last asked of it.
    login_->toggle().setChecked(setup_.loginEnabled());
    const auto& error = setup_.loginError();
    loginError_->setText(error ? coreText(*error) : QString());
    loginError_->setVisible(error.has_value());
}

QUrl SettingsView::updateUrl() const
{
    // With no base there is no link to build; the button is not offered in that case either.
    if (build_.updateBase.empty())
        return {};
    return QUrl(toQString(UpdateLink::url(build_.updateBase, build_.version)));
}

void SettingsView::fitHeight()
{
    fitHeightToContent(*this, *page_, Fonts::scaled(viewWidth));
}

bool SettingsView::event(QEvent* event)
{
    // The base class runs first; a layout request comes when a child's size hint changes, for
    // instance when the login error or a test result appears, and the panel's height is refitted
    // to match.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return handled;
}

void SettingsView::showEvent(QShowEvent* event)
{
    // The base class's show handling runs first, then focus moves to the panel itself.
    QWidget::showEvent(event);
    // Nothing is focused when the window appears, so no key press changes a setting by accident; Tab
    // reaches the first control.
    setFocus(Qt::OtherFocusReason);
}

} // namespace ferrovel
