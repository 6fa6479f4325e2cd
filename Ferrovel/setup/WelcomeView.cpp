/*
 * Builds the first-run welcome page and keeps it in step with a SetupModel. The constructor lays
 * out four numbered steps from WelcomeTexts, wires each button to a SetupModel action, and
 * connects the model's change signals to show* methods that redraw one part of the page each.
 * showState rebuilds the agent checks only when the list of agent ids changes. fitHeight re-fixes
 * the window size whenever content may grow or shrink. The constructor calls every show* once, so
 * the page starts out showing the model's current state rather than defaults.
 */
#include "setup/WelcomeView.h"

#include "core/AgentNames.h"
#include "core/Setup.h"
#include "model/CoreText.h"
#include "platform/QtText.h"
#include "platform/StationPaths.h"
#include "setup/SetupModel.h"
#include "setup/WelcomeTexts.h"
#include "theme/EmberSwitch.h"
#include "theme/Theme.h"
#include "theme/ThemePalette.h"
#include "widgets/Fonts.h"
#include "widgets/Label.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace ferrovel {

namespace {

// A text of WelcomeTexts in the user's language.
QString text(const char* english)
{
    // The context must match the one given to QT_TRANSLATE_NOOP in WelcomeTexts, or the lookup
    // misses. A text with no translation, such as the shell names, comes back unchanged.
    return QCoreApplication::translate("ferrovel::WelcomeTexts", english);
}

// The page's two faces: the desktop's, and its fixed-width one in bold for the check marks.
QFont uiFont(int pixels, QFont::Weight weight = QFont::Normal)
{
    return Fonts::system(pixels, weight);
}

QFont monoFont(int pixels)
{
    return Fonts::mono(pixels, QFont::Bold);
}

// A button filled with ember, as the page's main actions are; dimmed when it cannot be pressed.
QString emberButtonStyle()
{
    // %3 serves as both the border and the pressed background. On focus the border grows from 1px
    // to 2px while the padding drops from 5/12 to 4/11, so the button keeps the same outer size.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                          " padding: 5px 12px; }"
                          "QPushButton:hover { background: %4; }"
                          "QPushButton:pressed { background: %3; color: %5; }"
                          "QPushButton:focus { border: 2px solid %5; padding: 4px 11px; }"
                          "QPushButton:disabled { background: %6; color: %7; border: 1px solid %3; }")
        .arg(Theme::ember().name(), Theme::emberDk().name(), Theme::emberLn().name(), Theme::emberHi().name(),
            Theme::text().name(), Theme::emberBg().name(), Theme::muted().name());
}

// The plain button of the page: dark, with a light border.
QString plainButtonStyle()
{
    // There is no disabled rule here, unlike the ember style. %3 is both the border colour and the
    // hover background.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                          " padding: 5px 12px; }"
                          "QPushButton:hover { background: %3; }"
                          "QPushButton:pressed { background: %4; }"
                          "QPushButton:focus { border: 2px solid %5; padding: 4px 11px; }")
        .arg(Theme::chip().name(), Theme::text().name(), Theme::lineHi().name(), Theme::line().name(),
            Theme::emberHi().name());
}

// The description says what the button does, as its label alone ("Done", "Copied") may not.
QPushButton* makeButton(const QString& label, const QString& does, bool ember, QWidget* parent)
{
    // The button is owned by parent. showCopied and showConnected later change the label, and they
    // reset the accessible name with it.
    auto* button = new QPushButton(label, parent);
    button->setFont(uiFont(13, QFont::Medium));
    button->setStyleSheet(ember ? emberButtonStyle() : plainButtonStyle());
    button->setAccessibleName(label);
    button->setAccessibleDescription(does);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The step number in an ember disc.
class StepBadge final : public QWidget
{
public:
    // Used both for the fixed widget size and for the rectangle the disc and number are painted
    // in, so the disc always fills the widget.
    static constexpr int size = 26;

    StepBadge(int number, QWidget* parent)
        : QWidget(parent)
        , number_(QString::number(number))
    {
        setFixedSize(size, size);
        setFont(monoFont(14));
        // Translated in the "ferrovel::WelcomeView" context, not the WelcomeTexts one.
        setAccessibleName(QCoreApplication::translate("ferrovel::WelcomeView", "Step %1").arg(number));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::ember());
        painter.drawEllipse(QRectF(0, 0, size, size));
        painter.setPen(Theme::emberDk());
        painter.setFont(font());
        painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, number_);
    }

private:
    QString number_;
};

// A numbered step: the badge, then the title over the step's content.
QVBoxLayout* addStep(QVBoxLayout* page, int number, const char* title, QWidget* parent)
{
    // The badge is top-aligned, so it stays beside the title however tall the step's content
    // grows. The caller appends the step's content to the returned column, beneath the title.
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(new StepBadge(number, parent), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(makeLabel(text(title), uiFont(15, QFont::Medium), Theme::text(), parent));
    row->addLayout(column, 1);
    page->addLayout(row);
    return column;
}

} // namespace

WelcomeCheck::WelcomeCheck(const QString& label, QWidget* parent)
    : QWidget(parent)
    , label_(label)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The fixed 14-pixel width keeps the labels of all checks lined up whichever mark is shown.
    mark_ = makeLabel({}, monoFont(13), Theme::label(), this);
    mark_->setFixedWidth(14);
    mark_->setAlignment(Qt::AlignCenter);
    text_ = makeLabel(label, uiFont(13), Theme::muted(), this);
    note_ = makeLabel({}, uiFont(12), Theme::muted(), this);
    note_->hide();
    row->addWidget(mark_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    // A note longer than the room beside the label wraps rather than being cut.
    note_->setWordWrap(true);
    row->addWidget(note_, 1, Qt::AlignVCenter);
    row->addStretch(0);
    // Every check starts off, with no note, until its owner calls setState.
    setState(false);
}

void WelcomeCheck::setState(bool on, const QString& note)
{
    on_ = on;
    mark_->setText(on ? QStringLiteral("✓") : QStringLiteral("○"));
    setLabelColour(mark_, on ? Theme::greenFg() : Theme::label());
    setLabelColour(text_, on ? Theme::text() : Theme::muted());
    note_->setText(note);
    // An empty note hides the note label, which is also how note() reports that there is none.
    note_->setVisible(!note.isEmpty());
    // What a screen reader says: the check's name, whether it is done, and the note.
    QString spoken = on ? tr("%1: done").arg(label_) : tr("%1: not yet").arg(label_);
    if (!note.isEmpty())
        spoken += QStringLiteral(". ") + note;
    setAccessibleName(spoken);
}

QString WelcomeCheck::note() const
{
    // isVisibleTo asks only whether the note was hidden relative to this check, so the answer
    // holds even when the window itself is not on screen.
    return note_->isVisibleTo(const_cast<WelcomeCheck*>(this)) ? note_->text() : QString();
}

QString WelcomeCheck::markText() const
{
    return mark_->text();
}

WelcomeView::WelcomeView(
    SetupModel& setup, TestVoice testVoice, std::function<void()> done, Clock& clock, QWidget* parent)
    : QWidget(parent)
    , setup_(setup)
    , testVoice_(std::move(testVoice))
    , done_(std::move(done))
    , installCommand_(installCommand())
{
    setPalette(Theme::palette(Theme::page()));
    // Without autofill the page colour from the palette would not be painted behind the children.
    setAutoFillBackground(true);
    setFont(uiFont(13));
    setWindowTitle(text(WelcomeTexts::title));
    setAccessibleName(text(WelcomeTexts::title));

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(28, 28, 28, 28);
    page->setSpacing(18);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(makeLabel(text(WelcomeTexts::title), uiFont(24, QFont::DemiBold), Theme::text(), this));
    header->addWidget(makeLabel(text(WelcomeTexts::subtitle), uiFont(13), Theme::muted(), this));
    page->addLayout(header);

    // needsMove is read only here and in showConnected; no signal updates the hint afterwards.
    moveHint_ = makeLabel(coreText(Setup::moveHint), uiFont(14, QFont::Medium), Theme::ember(), this, true);
    moveHint_->setVisible(setup_.needsMove());
    page->addWidget(moveHint_);

    // 1. Copy the setup command.
    QVBoxLayout* step = addStep(page, 1, WelcomeTexts::copyTitle, this);
    step->addWidget(makeLabel(text(WelcomeTexts::copyHint), uiFont(13), Theme::soft(), this, true));
    auto* copyRow = new QHBoxLayout;
    copyRow->setSpacing(12);
    // The button is first given the "Copied" label only to measure it; the real label follows two
    // lines down.
    copyButton_ = makeButton(text(WelcomeTexts::copiedButton),
        tr("Copies the setup command. Paste it in a terminal and press Enter."), true, this);
    // As wide as the longer of its two labels, so that "Copied" does not pull the checks beside it along.
    int copyWidth = copyButton_->sizeHint().width();
    copyButton_->setText(text(WelcomeTexts::copyButton));
    copyWidth = std::max(copyWidth, copyButton_->sizeHint().width());
    copyButton_->setFixedWidth(copyWidth);
    // While the folder needs moving, neither the copy button nor the connect button can be
    // pressed.
    copyButton_->setEnabled(!setup_.needsMove());
    copyRow->addWidget(copyButton_, 0, Qt::AlignVCenter);
    auto* checks = new QVBoxLayout;
    checks->setSpacing(4);
    // Holds only the agent checks, which showState replaces. The three shell checks sit below it
    // and are never rebuilt.
    agentChecksBox_ = new QVBoxLayout;
    agentChecksBox_->setSpacing(4);
    checks->addLayout(agentChecksBox_);
    zshCheck_ = new WelcomeCheck(text(WelcomeTexts::zshCheck), this);
    bashCheck_ = new WelcomeCheck(text(WelcomeTexts::bashCheck), this);
    fishCheck_ = new WelcomeCheck(text(WelcomeTexts::fishCheck), this);
    checks->addWidget(zshCheck_);
    checks->addWidget(bashCheck_);
    checks->addWidget(fishCheck_);
    copyRow->addLayout(checks, 1);
    step->addLayout(copyRow);

    // 2. Connect the folder.
    step = addStep(page, 2, WelcomeTexts::connectTitle, this);
    step->addWidget(makeLabel(text(WelcomeTexts::connectHint), uiFont(13), Theme::soft(), this, true));
    auto* connectRow = new QHBoxLayout;
    connectRow->setSpacing(12);
    connectButton_ = makeButton(text(WelcomeTexts::connectButton),
        tr("Lets Ferrovel read its events from the .ferrovel folder in your home folder"), true, this);
    connectRow->addWidget(connectButton_, 0, Qt::AlignVCenter);
    folderCheck_ = new WelcomeCheck(text(WelcomeTexts::folderCheck), this);
    connectRow->addWidget(folderCheck_, 1, Qt::AlignVCenter);
    step->addLayout(connectRow);
    folderError_ = makeLabel({}, uiFont(12), Theme::redFg(), this, true);
    folderError_->hide();
    step->addWidget(folderError_);

    // 3. Start at login.
    step = addStep(page, 3, WelcomeTexts::loginTitle, this);
    auto* loginRow = new QHBoxLayout;
    loginRow->setSpacing(12);
    QLabel* loginLabel = makeLabel(text(WelcomeTexts::loginSwitch), uiFont(13), Theme::text(), this);
    // The switch has no text of its own. The label beside it is its buddy, and the switch's
    // accessible name repeats the label.
    loginSwitch_ = new EmberSwitch(QString(), clock, this);
    loginSwitch_->setAccessibleName(text(WelcomeTexts::loginSwitch));
    loginSwitch_->setAccessibleDescription(tr("Starts Ferrovel in the tray each time you log in"));
    loginLabel->setBuddy(loginSwitch_);
    loginRow->addWidget(loginLabel, 0, Qt::AlignVCenter);
    loginRow->addWidget(loginSwitch_, 0, Qt::AlignVCenter);
    loginRow->addStretch(1);
    step->addLayout(loginRow);
    step->addWidget(makeLabel(text(WelcomeTexts::loginNote), uiFont(12), Theme::muted(), this));
    loginError_ = makeLabel({}, uiFont(12), Theme::redFg(), this, true);
    loginError_->hide();
    step->addWidget(loginError_);

    // 4. Test the voice.
    step = addStep(page, 4, WelcomeTexts::voiceTitle, this);
    voiceButton_ = makeButton(
        text(WelcomeTexts::voiceButton), tr("Plays a test call in the station voice"), false, this);
    step->addWidget(voiceButton_, 0, Qt::AlignLeft);
    voiceResult_ = makeLabel({}, uiFont(12), Theme::redFg(), this, true);
    voiceResult_->hide();
    step->addWidget(voiceResult_);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    doneButton_ = makeButton(text(WelcomeTexts::doneButton), tr("Closes this window"), true, this);
    doneButton_->setDefault(true);
    bottom->addWidget(doneButton_);
    page->addLayout(bottom);

    // installCommand_ is read at click time, so a setInstallCommand made after construction still
    // takes effect.
    connect(copyButton_, &QPushButton::clicked, this, [this] { setup_.copy(installCommand_); });
    connect(connectButton_, &QPushButton::clicked, this, [this] { setup_.connectFolder(); });
    connect(loginSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
        setup_.setLogin(on);
        // The switch shows what the desktop now reports, which is not always what was asked.
        showLogin();
    });
    connect(voiceButton_, &QPushButton::clicked, this, [this] {
        if (!testVoice_)
            return;
        // The test result may arrive after the view is gone. The QPointer turns the callback into
        // a no-op in that case.
        QPointer<WelcomeView> self(this);
        testVoice_([self](PlayOutcome outcome) {
            if (!self)
                return;
            // An empty explanation means the voice was heard, so the label is hidden.
            const QString why = voiceTestText(outcome);
            self->voiceResult_->setText(why);
            self->voiceResult_->setVisible(!why.isEmpty());
        });
    });
    connect(doneButton_, &QPushButton::clicked, this, [this] {
        // done_ may be an empty function, in which case "Done" does nothing.
        if (done_)
            done_();
    });

    connect(&setup_, &SetupModel::stateChanged, this, &WelcomeView::showState);
    connect(&setup_, &SetupModel::copiedChanged, this, &WelcomeView::showCopied);
    connect(&setup_, &SetupModel::connectedChanged, this, &WelcomeView::showConnected);
    connect(&setup_, &SetupModel::folderErrorChanged, this, &WelcomeView::showFolderError);
    connect(&setup_, &SetupModel::loginEnabledChanged, this, &WelcomeView::showLogin);
    // Both login signals lead to showLogin, which redraws the switch and the error together.
    connect(&setup_, &SetupModel::loginErrorChanged, this, &WelcomeView::showLogin);

    // fitHeight runs last, once every widget and label is in place.
    showState();
    showCopied();
    showConnected();
    showFolderError();
    showLogin();
    fitHeight();
}

WelcomeView::~WelcomeView() = default;

QString WelcomeView::installCommand()
{
    // Without a resources folder (an unusual build) the command still names where an installation keeps it.
    const auto resources = StationPaths::resourcesDir();
    return toQString(Setup::installCommand(resources ? resources->string() : "/usr/share/ferrovel"));
}

WelcomeCheck* WelcomeView::agentCheck(std::string_view id) const
{
    // agentIds_ and agentChecks_ are parallel vectors, so an id's index is its check's index. An
    // unknown id gives null.
    for (std::size_t i = 0; i < agentIds_.size(); ++i)
        if (agentIds_[i] == id)
            return agentChecks_[i];
    return nullptr;
}

void WelcomeView::showState()
{
    const auto& info = setup_.state().info();

    // The agents' checks: those the setup found, whether their hooks went in or not. Before any setup the
    // first agent's stands for them; a setup that found none says so.
    std::vector<std::pair<std::string, bool>> agents;
    QString agentNote;
    // agentsFound lists agents whose hooks failed or were skipped too. Only an installed state
    // turns a check on.
    if (info)
        for (const auto& agent : Setup::agentsFound(*info))
            agents.emplace_back(agent.id, agent.state == AgentSetup::State::installed);
    else
        agents.emplace_back("claude", false);
    // Reached only when a setup record exists but found no agent. A single check with an empty id
    // stands in, labelled "Agent hooks" and noted "None found."
    if (agents.empty()) {
        agents.emplace_back(std::string(), false);
        agentNote = text(WelcomeTexts::noAgentNote);
    }
    std::vector<std::string> ids;
    for (const auto& [id, on] : agents)
        ids.push_back(id);
    // The checks are rebuilt only when the ordered id list differs. An update that merely flips
    // states reuses the existing widgets. Deleting a widget also takes it out of its layout.
    if (ids != agentIds_) {
        for (WelcomeCheck* check : agentChecks_)
            delete check;
        agentChecks_.clear();
        for (const auto& id : ids) {
            auto* check = new WelcomeCheck(
                id.empty() ? text(WelcomeTexts::agentsCheck) : coreText(agentHooksLabel(id)), this);
            agentChecksBox_->addWidget(check);
            agentChecks_.push_back(check);
        }
        agentIds_ = std::move(ids);
        // A different number of checks changes the page height.
        fitHeight();
    }
    // After any rebuild, agents and agentChecks_ have the same length, since the ids were taken
    // from agents in order.
    for (std::size_t i = 0; i < agents.size(); ++i)
        agentChecks_[i]->setState(agents[i].second, agentIds_[i].empty() ? agentNote : QString());

    // zsh is a plain flag in the record, while bash and fish may be absent, which counts as not
    // installed.
    const bool zsh = info && info->zsh;
    const bool bash = info && info->bash.value_or(false);
    const bool fish = info && info->fish.value_or(false);
    // A record without any shell hook still means agents are watched, when the setup found one; without a
    // record there is no note.
    const bool agentsWatched
        = std::any_of(agents.begin(), agents.end(), [](const auto& a) { return a.second; });
    zshCheck_->setState(zsh,
        info && !zsh && !bash && !fish && agentsWatched ? text(WelcomeTexts::noShellHookNote) : QString());
    bashCheck_->setState(bash);
    fishCheck_->setState(fish);
}

void WelcomeView::showCopied()
{
    // The button's width was fixed to the wider label in the constructor, so toggling the text
    // does not shift the layout.
    const QString label = text(setup_.copied() ? WelcomeTexts::copiedButton : WelcomeTexts::copyButton);
    copyButton_->setText(label);
    copyButton_->setAccessibleName(label);
}

void WelcomeView::showConnected()
{
    const bool connected = setup_.connected();
    const QString label = text(connected ? WelcomeTexts::connectedButton : WelcomeTexts::connectButton);
    connectButton_->setText(label);
    connectButton_->setAccessibleName(label);
    // Once connected, the button stays disabled until the model reports otherwise.
    connectButton_->setEnabled(!connected && !setup_.needsMove());
    folderCheck_->setState(connected);
}

void WelcomeView::showFolderError()
{
    const auto& error = setup_.folderError();
    // coreText translates the model's message; with no error the label is emptied and hidden.
    folderError_->setText(error ? coreText(*error) : QString());
    folderError_->setAccessibleName(folderError_->text());
    folderError_->setVisible(error.has_value());
    // Showing or hiding the error changes the page height.
    fitHeight();
}

void WelcomeView::showLogin()
{
    // setChecked does not emit clicked, so bringing the switch in line with the model never calls
    // setLogin again.
    if (loginSwitch_->isChecked() != setup_.loginEnabled())
        loginSwitch_->setChecked(setup_.loginEnabled());
    const auto& error = setup_.loginError();
    loginError_->setText(error ? coreText(*error) : QString());
    loginError_->setAccessibleName(loginError_->text());
    loginError_->setVisible(error.has_value());
    fitHeight();
}

void WelcomeView::fitHeight()
{
    // The page is exactly as tall as its content at its fixed width: errors that appear make it grow.
    QLayout* page = layout();
    if (page == nullptr)
        return;
    // Activating first makes the size hints account for widgets just added, shown or hidden.
    page->activate();
    // pageWidth, 520, is scaled with the font size, so the width follows the user's text scaling.
    const int width = Fonts::scaled(pageWidth);
    // Wrapped labels grow taller as width shrinks, so the height is asked for at the fixed width
    // when the layout supports it.
    const int height
        = page->hasHeightForWidth() ? page->totalHeightForWidth(width) : page->totalSizeHint().height();
    setFixedSize(width, height);
}

void WelcomeView::keyPressEvent(QKeyEvent* event)
{
    // Enter presses "Done" wherever the focus is, as a window's default button does.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad flag is masked out, so the keypad's Enter counts. Shift+Enter or Ctrl+Enter fall
    // through to the base handler.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        doneButton_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace ferrovel
