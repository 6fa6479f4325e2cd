/*
 * Builds the tray card from top to bottom in one vertical layout: summary, warning holder, quiet
 * label or compact rows, divider, menu lines, the folded uninstall panel and the quit line. The
 * constructor wires each line to its shared QAction and to the two models. It then runs buildRows,
 * updateSummary, updateWarning and updateCopied once, so the card is filled before it is shown.
 * Later, model signals call those same methods, and every layout request refits the height.
 * Keyboard moves go through lines_: the card filters each line's key presses, turning Up and Down
 * into moveFocus and Enter into a click.
 */
#include "card/MenuCard.h"

#include "card/CardOrder.h"
#include "card/CommandText.h"
#include "card/Item.h"
#include "card/MiniRow.h"
#include "card/SetupWarning.h"
#include "card/SwitchLine.h"
#include "core/AgentNames.h"
#include "core/Setup.h"
#include "model/CoreText.h"
#include "model/UIModel.h"
#include "platform/QtText.h"
#include "setup/SetupModel.h"
#include "terminal/TerminalAccess.h"
#include "theme/EmberSwitch.h"
#include "theme/Theme.h"
#include "theme/ThemePalette.h"
#include "widgets/FitHeight.h"
#include "widgets/Fonts.h"
#include "widgets/Label.h"
#include "widgets/SmallButton.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace ferrovel {

namespace {

QString copyText()
{
    // The context matches what tr() uses inside ferrovel::MenuCard, so these strings share
    // translation entries with the class's own.
    return QCoreApplication::translate("ferrovel::MenuCard", "Copy");
}

QString copiedText()
{
    return QCoreApplication::translate("ferrovel::MenuCard", "Copied");
}

QString loginDescription()
{
    return QCoreApplication::translate(
        "ferrovel::MenuCard", "Starts Ferrovel in the tray each time you log in");
}

QString copySetupDescription()
{
    return QCoreApplication::translate(
        "ferrovel::MenuCard", "Copies the setup command. Paste it in a terminal and press Enter.");
}

bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

MenuCard::MenuCard(UIModel& ui, SetupModel& setup, Actions actions, std::filesystem::path resourcesFolder,
    Clock& clock, QWidget* parent)
    : QWidget(parent)
    , ui_(ui)
    , setup_(setup)
    , actions_(std::move(actions))
    , resources_(std::move(resourcesFolder))
    , clock_(clock)
{
    setPalette(Theme::palette(Theme::chip()));
    setAutoFillBackground(true);
    // The width is fixed and scaled with the desktop font; fitHeight sets the height.
    setFixedWidth(Fonts::scaled(cardWidth));
    setFocusPolicy(Qt::NoFocus);

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setSpacing(0);

    summary_ = makeLabel(QString(), Fonts::system(12, QFont::Normal, 0.7), Theme::muted(), this);
    summary_->setContentsMargins(12, 10, 12, 8);
    layout_->addWidget(summary_);

    warningHolder_ = new QWidget(this);
    auto* warningBox = new QVBoxLayout(warningHolder_);
    warningBox->setContentsMargins(0, 0, 0, 4);
    warningBanner_ = new SetupWarning(warningHolder_);
    warningBanner_->button().reserveText(copiedText());
    warningBox->addWidget(warningBanner_);
    // One button serves several warnings: connect connects the folder, and outdated, hooksOff and
    // agentOff copy the install command. move has no branch, so a click then does nothing.
    connect(&warningBanner_->button(), &QAbstractButton::clicked, this, [this] {
        if (warning_ == Warning::connect)
            setup_.connectFolder();
        else if (warning_ == Warning::outdated || warning_ == Warning::hooksOff
            || warning_ == Warning::agentOff)
            setup_.copy(installCommandText());
    });
    layout_->addWidget(warningHolder_);

    quiet_ = makeLabel(tr("All quiet."), Fonts::system(14), Theme::muted(), this);
    quiet_->setContentsMargins(12, 9, 12, 9);
    layout_->addWidget(quiet_);

    rowsBox_ = new QWidget(this);
    rowsLayout_ = new QVBoxLayout(rowsBox_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    layout_->addWidget(rowsBox_);

    auto* dividerHolder = new QWidget(this);
    auto* dividerBox = new QVBoxLayout(dividerHolder);
    dividerBox->setContentsMargins(4, 8, 4, 8);
    auto* divider = new QWidget(dividerHolder);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette linePalette = divider->palette();
    linePalette.setColor(QPalette::Window, Theme::line());
    divider->setPalette(linePalette);
    dividerBox->addWidget(divider);
    layout_->addWidget(dividerHolder);

    // A line shows its shared action and runs it; the action's owner hears of it through triggered.
    const auto itemFor = [this](QAction* action, bool dim) {
        auto* item = new Item(
            action->text(), dim,
            [this, action] {
                emit actionChosen();
                action->trigger();
            },
            this);
        // The item takes text, enabled state and status tip now, and again on each changed signal.
        // The connection's context is the item, so it ends when the item is deleted.
        item->setEnabled(action->isEnabled());
        item->setAccessibleDescription(action->statusTip());
        connect(action, &QAction::changed, item, [item, action] {
            item->setText(action->text());
            item->setEnabled(action->isEnabled());
            item->setAccessibleDescription(action->statusTip());
        });
        return item;
    };
    openItem_ = itemFor(actions_.open, false);
    voiceItem_ = itemFor(actions_.mute, false);
    floatLine_ = new SwitchLine(tr("Float board on top"), clock_, this);
    loginLine_ = new SwitchLine(tr("Start at login"), clock_, this);
    settingsItem_ = itemFor(actions_.settings, false);
    // Uninstall is not a shared action. It only folds and unfolds the panel below, and it is dim
    // like quit.
    uninstallItem_ = new Item(
        tr("Uninstall\u2026"), true, [this] { setShowUninstall(!showUninstall_); }, this);
    floatLine_->toggle().setAccessibleDescription(actions_.floatOnTop->statusTip());
    loginLine_->toggle().setAccessibleDescription(loginDescription());
    uninstallItem_->setAccessibleDescription(tr("Shows the command that removes Ferrovel's hooks"));
    // Menu lines go into the layout in display order, after the divider.
    for (QWidget* w : {static_cast<QWidget*>(openItem_), static_cast<QWidget*>(voiceItem_),
             static_cast<QWidget*>(floatLine_), static_cast<QWidget*>(loginLine_),
             static_cast<QWidget*>(settingsItem_), static_cast<QWidget*>(uninstallItem_)})
        layout_->addWidget(w);

    uninstallPanel_ = new QWidget(this);
    auto* panel = new QVBoxLayout(uninstallPanel_);
    panel->setContentsMargins(12, 0, 12, 8);
    panel->setSpacing(6);
    auto* hint = makeLabel(tr("Paste this in a terminal. Then remove Ferrovel."), Fonts::system(12),
        Theme::muted(), uninstallPanel_);
    hint->setWordWrap(true);
    panel->addWidget(hint);
    // The shown command is built once from resources_; the copy button asks for a fresh string
    // each time.
    uninstallCommand_ = new CommandText(uninstallCommandText(), uninstallPanel_);
    uninstallCommand_->setAccessibleDescription(
        tr("The command that removes Ferrovel's hooks, to paste in a terminal"));
    panel->addWidget(uninstallCommand_);
    uninstallCopy_ = new SmallButton(copyText(), uninstallPanel_);
    uninstallCopy_->reserveText(copiedText());
    uninstallCopy_->setAccessibleDescription(tr("Copies the command that removes Ferrovel's hooks"));
    connect(uninstallCopy_, &QAbstractButton::clicked, this, [this] { setup_.copy(uninstallCommandText()); });
    panel->addWidget(uninstallCopy_, 0, Qt::AlignLeading);
    uninstallPanel_->setVisible(false);
    layout_->addWidget(uninstallPanel_);

    quitItem_ = itemFor(actions_.quit, true);
    layout_->addWidget(quitItem_);

    // This list, not creation order, sets the arrow-key order. The warning button is first even
    // while its banner is hidden, because moveFocus skips lines not visible to the card. MiniRows
    // are not listed, so the arrows pass over the compact rows.
    for (QWidget* line : {static_cast<QWidget*>(&warningBanner_->button()), static_cast<QWidget*>(openItem_),
             static_cast<QWidget*>(voiceItem_), static_cast<QWidget*>(&floatLine_->toggle()),
             static_cast<QWidget*>(&loginLine_->toggle()), static_cast<QWidget*>(settingsItem_),
             static_cast<QWidget*>(uninstallItem_), static_cast<QWidget*>(uninstallCommand_),
             static_cast<QWidget*>(uninstallCopy_), static_cast<QWidget*>(quitItem_)})
        addLine(line);

    QAction* floatOnTop = actions_.floatOnTop;
    floatLine_->toggle().setChecked(floatOnTop->isChecked());
    floatLine_->setEnabled(floatOnTop->isEnabled());
    // clicked fires only on user action, so the switch drives the action and toggled drives the
    // switch back. Calling setChecked on the switch emits no clicked, which keeps the two from
    // feeding each other.
    connect(&floatLine_->toggle(), &QAbstractButton::clicked, floatOnTop, &QAction::setChecked);
    connect(floatOnTop, &QAction::toggled, &floatLine_->toggle(), &QAbstractButton::setChecked);
    connect(floatOnTop, &QAction::changed, floatLine_,
        [this, floatOnTop] { floatLine_->setEnabled(floatOnTop->isEnabled()); });

    loginLine_->toggle().setChecked(setup_.loginEnabled());
    connect(&loginLine_->toggle(), &QAbstractButton::clicked, this, [this](bool on) {
        setup_.setLogin(on);
        // The switch shows what the desktop reports after the change, whatever was asked.
        loginLine_->toggle().setChecked(setup_.loginEnabled());
    });
    // A change made elsewhere, for example in the desktop's own settings, reaches the switch too.
    connect(&setup_, &SetupModel::loginEnabledChanged, this,
        [this] { loginLine_->toggle().setChecked(setup_.loginEnabled()); });

    // The height follows through the layout request that replacing the rows causes, which event
    // turns into fitHeight.
    connect(&ui_, &UIModel::rowsChanged, this, [this] {
        buildRows();
        updateSummary();
    });
    connect(&setup_, &SetupModel::connectedChanged, this, &MenuCard::updateWarning);
    connect(&setup_, &SetupModel::stateChanged, this, &MenuCard::updateWarning);
    connect(&setup_, &SetupModel::copiedChanged, this, &MenuCard::updateCopied);

    // fitHeight runs last, after all content is in place.
    buildRows();
    updateSummary();
    updateWarning();
    updateCopied();
    fitHeight();
}

MenuCard::~MenuCard() = default;

QString MenuCard::installCommandText() const
{
    // The folder is passed to the core as a narrow string path.
    return toQString(Setup::installCommand(resources_.string()));
}

QString MenuCard::uninstallCommandText() const
{
    return toQString(Setup::uninstallCommand(resources_.string()));
}

QString MenuCard::summaryText() const
{
    // Example: 3 running and 1 needing the user reads "3 RUNNING · 1 NEEDS YOU".
    return tr("%1 RUNNING \u00b7 %2 NEEDS YOU").arg(ui_.running()).arg(ui_.needsYou());
}

bool MenuCard::showsQuiet() const
{
    // isHidden rather than isVisible, so the answer is the same before the card is shown.
    return !quiet_->isHidden();
}

void MenuCard::buildRows()
{
    // Old rows are deleted outright and rebuilt from the current model; their click connections
    // end with them.
    for (MiniRow* row : rows_)
        delete row;
    rows_.clear();
    // At most maxRows (6) rows, in cardOrder's ranking.
    const std::vector<BoardRow> all = cardOrder(ui_.rows(), actions_.seenCancelled, maxRows);
    for (std::size_t i = 0; i < all.size(); ++i) {
        auto* row = new MiniRow(all[i], rowsBox_);
        // A row gets a terminal note and a click handler only when both goToTerminal and terminals
        // are set.
        if (actions_.goToTerminal && actions_.terminals) {
            const TerminalAccess::Note note = actions_.terminals->note(all[i]);
            row->setTerminalNote(note.raisable, TerminalAccess::shown(note.why));
            // The lambda captures a copy of the row, not a reference into all, which is gone once
            // buildRows returns.
            connect(row, &MiniRow::clicked, this, [this, target = all[i]] {
                if (actions_.goToTerminal)
                    actions_.goToTerminal(target);
            });
        }
        rowsLayout_->addWidget(row);
        rows_.push_back(row);
    }
    // Both checks use the full model list. It is empty exactly when the cut list is, since
    // cardOrder only drops rows past maxRows.
    quiet_->setVisible(ui_.rows().empty());
    rowsBox_->setVisible(!ui_.rows().empty());
}

void MenuCard::updateSummary()
{
    summary_->setText(summaryText());
    // The card takes the focus when it opens, so its name is what a screen reader says first.
    setAccessibleName(summaryText());
}

void MenuCard::updateWarning()
{
    // One warning at most, the one the user must deal with first.
    if (setup_.needsMove())
        warning_ = Warning::move;
    else if (!setup_.connected())
        warning_ = Warning::connect;
    else if (setup_.state().kind() == SetupState::Kind::missing)
        warning_ = Warning::hooksOff;
    else if (!setup_.state().isOK())
        warning_ = Warning::outdated;
    else
        warning_ = Warning::none;
    // Then the first agent whose hooks the setup could not add: running it again once the agent's settings
    // are fixed puts them in.
    QString agentOff;
    // Agents are checked only when no setup-level warning applies, and only the first failed agent
    // is named.
    if (warning_ == Warning::none)
        for (const auto& agent : Setup::agentsFound(*setup_.state().info()))
            if (agent.state == AgentSetup::State::failed) {
                warning_ = Warning::agentOff;
                agentOff = coreText(agentHooksLabel(agent.id));
                break;
            }

    switch (warning_) {
    case Warning::move:
        warningBanner_->present(coreText(Setup::moveHint), QString());
        break;
    case Warning::connect:
        warningBanner_->present(tr("Connect the folder"), tr("Connect"));
        break;
    case Warning::outdated:
        // The copy-style warnings show "Copied" while setup_.copied() holds; updateCopied changes
        // the text later.
        warningBanner_->present(tr("Setup is out of date"), setup_.copied() ? copiedText() : copyText());
        break;
    case Warning::hooksOff:
        warningBanner_->present(tr("Ferrovel's hooks are off. Run the setup command again to turn them on."),
            setup_.copied() ? copiedText() : copyText());
        break;
    case Warning::agentOff:
        warningBanner_->present(tr("%1 are off").arg(agentOff), setup_.copied() ? copiedText() : copyText());
        break;
    case Warning::none:
        break;
    }
    // The button's description says what it does, which its one word ("Copy", "Connect") does not.
    warningBanner_->button().setAccessibleDescription(warning_ == Warning::connect
            ? tr("Lets Ferrovel read its events from the .ferrovel folder in your home folder")
            : copySetupDescription());
    // With no warning the whole holder is hidden, which also takes its button out of moveFocus.
    warningHolder_->setVisible(warning_ != Warning::none);
}

void MenuCard::updateCopied()
{
    // Both copy buttons read the same copied flag, so after copying either command, both read
    // "Copied".
    uninstallCopy_->setText(setup_.copied() ? copiedText() : copyText());
    // Only the warnings with a copy button are touched; the connect button keeps "Connect".
    if (warning_ == Warning::outdated || warning_ == Warning::hooksOff || warning_ == Warning::agentOff)
        warningBanner_->button().setText(setup_.copied() ? copiedText() : copyText());
}

void MenuCard::setShowUninstall(bool show)
{
    showUninstall_ = show;
    // Showing or hiding the panel causes a layout request, which event turns into fitHeight.
    uninstallPanel_->setVisible(show);
}

void MenuCard::fitHeight()
{
    // The card is as tall as its content at its fixed width, so unfolding the uninstall panel or a change
    // in the number of rows grows or shrinks the popup around it.
    fitHeightToContent(*this, *layout_, Fonts::scaled(cardWidth));
}

bool MenuCard::event(QEvent* event)
{
    // The base class handles the event first, so the layout has done its work before the height is
    // refitted.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return handled;
}

void MenuCard::addLine(QWidget* line)
{
    lines_.push_back(line);
    // The card sees the line's key presses before the line does.
    line->installEventFilter(this);
}

void MenuCard::moveFocus(bool forward)
{
    std::vector<QWidget*> usable;
    for (QWidget* line : lines_) {
        // Hidden or disabled lines are skipped: for example, the warning button when no warning
        // shows, or the uninstall command and copy button while the panel is folded.
        if (line->isVisibleTo(this) && line->isEnabled())
            usable.push_back(line);
    }
    if (usable.empty())
        return;
    const auto at = std::find(usable.begin(), usable.end(), focusWidget());
    QWidget* next = nullptr;
    // When no line has focus, as right after showEvent gives it to the card, Down goes to the
    // first usable line and Up to the last.
    if (at == usable.end() || !focusWidget() || !focusWidget()->hasFocus()) {
        next = forward ? usable.front() : usable.back();
    } else {
        const auto i = static_cast<std::size_t>(at - usable.begin());
        // The index wraps. With 5 usable lines, Down from index 4 goes to 0 and Up from 0 goes to
        // 4. Adding size before subtracting keeps the unsigned index from going below zero.
        next = forward ? usable[(i + 1) % usable.size()] : usable[(i + usable.size() - 1) % usable.size()];
    }
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool MenuCard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            moveFocus(key->key() == Qt::Key_Down);
            // Consumed here, so the command text or a switch never sees Up or Down.
            return true;
        }
        // Enter presses the focused line, the switches included.
        if (isEnter(key) && !key->isAutoRepeat()) {
            // Lines that are not buttons, such as the command text, keep their own Enter handling.
            if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
                button->click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MenuCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The card opens with no line lit: the pointer user sees the plain menu, and the first arrow key
    // or Tab takes the keyboard user to the first line.
    setFocus(Qt::OtherFocusReason);
}

void MenuCard::keyPressEvent(QKeyEvent* event)
{
    // Arrows reach this point when the card itself has focus, which the filter on the lines does
    // not see.
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        moveFocus(event->key() == Qt::Key_Down);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace ferrovel
