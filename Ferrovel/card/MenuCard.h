#pragma once

#include "core/BoardRow.h"
#include "core/Clock.h"
#include "model/Settings.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QVBoxLayout;

namespace ferrovel {

class CommandText;
class Item;
class MiniRow;
class SetupModel;
class SetupWarning;
class SmallButton;
class SwitchLine;
class TerminalAccess;
class UIModel;

// The card that opens from the tray icon: a one-line summary of the board, at most one setup warning,
// a few trains in compact rows (what needs the user first), and a short menu. It follows the display model
// and the setup model while it is open; the shell makes a new card each time it opens, so the uninstall panel
// starts folded. Every line is reachable from the keyboard: Tab or the arrow keys move between lines, Enter
// or Space presses the focused one.
class MenuCard : public QWidget
{
    Q_OBJECT

public:
    static constexpr int cardWidth = 340;
    static constexpr int padding = 8;
    static constexpr int maxRows = 6;
    // The preference the "Float board on top" line shows, through the shared action.
    static constexpr const char* floatOnTopKey = Settings::floatOnTopKey;

    // The shared commands the menu lines show and trigger (see shell/AppActions): a line takes its
    // action's text and enabled state and follows their changes; the float switch follows its checked
    // state. None may be null.
    struct Actions
    {
        QAction* open = nullptr;
        QAction* mute = nullptr;
        QAction* floatOnTop = nullptr;
        QAction* settings = nullptr;
        QAction* quit = nullptr;
        // Takes the user to a train's terminal; a compact row is clickable when this is set and terminals
        // says the row can go there.
        std::function<void(const BoardRow&)> goToTerminal = {};
        const TerminalAccess* terminals = nullptr;
        // The cancellations the user had already seen when the card opened; the others are listed right
        // after the waiting agents.
        std::set<std::string> seenCancelled = {};
    };

    // hooksOff: no setup record at all, as after the setup's --uninstall (a first run shows the welcome).
    // agentOff: the setup found an agent whose hooks it could not add (its settings need fixing first).
    enum class Warning { none, move, connect, outdated, hooksOff, agentOff };

    // resourcesFolder holds the setup script the install and uninstall commands run. clock drives the
    // switches' motion.
    MenuCard(UIModel& ui, SetupModel& setup, Actions actions, std::filesystem::path resourcesFolder,
        Clock& clock, QWidget* parent = nullptr);
    ~MenuCard() override;

    QString summaryText() const;
    Warning warning() const { return warning_; }
    SetupWarning& warningBanner() const { return *warningBanner_; }
    bool showsQuiet() const;
    const std::vector<MiniRow*>& rows() const { return rows_; }
    Item& openItem() const { return *openItem_; }
    Item& voiceItem() const { return *voiceItem_; }
    SwitchLine& floatLine() const { return *floatLine_; }
    SwitchLine& loginLine() const { return *loginLine_; }
    Item& settingsItem() const { return *settingsItem_; }
    Item& uninstallItem() const { return *uninstallItem_; }
    bool showsUninstall() const { return showUninstall_; }
    CommandText& uninstallCommand() const { return *uninstallCommand_; }
    SmallButton& uninstallCopy() const { return *uninstallCopy_; }
    Item& quitItem() const { return *quitItem_; }

    QString installCommandText() const;
    QString uninstallCommandText() const;

signals:
    // A menu line is about to run its action; the popup closes first, since the action may open a window
    // it would cover.
    void actionChosen();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildRows();
    void updateSummary();
    void updateWarning();
    void updateCopied();
    void setShowUninstall(bool show);
    void fitHeight();
    // Moves the keyboard focus to the next (or previous) line that can take it.
    void moveFocus(bool forward);
    void addLine(QWidget* line);

    UIModel& ui_;
    SetupModel& setup_;
    Actions actions_;
    std::filesystem::path resources_;
    Clock& clock_;

    QVBoxLayout* layout_ = nullptr;
    QLabel* summary_ = nullptr;
    QWidget* warningHolder_ = nullptr;
    SetupWarning* warningBanner_ = nullptr;
    Warning warning_ = Warning::none;
    QLabel* quiet_ = nullptr;
    QWidget* rowsBox_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<MiniRow*> rows_;
    Item* openItem_ = nullptr;
    Item* voiceItem_ = nullptr;
    SwitchLine* floatLine_ = nullptr;
    SwitchLine* loginLine_ = nullptr;
    Item* settingsItem_ = nullptr;
    Item* uninstallItem_ = nullptr;
    QWidget* uninstallPanel_ = nullptr;
    CommandText* uninstallCommand_ = nullptr;
    SmallButton* uninstallCopy_ = nullptr;
    Item* quitItem_ = nullptr;
    bool showUninstall_ = false;
    // The focusable lines in the order they are shown, for the arrow keys.
    std::vector<QWidget*> lines_;
};

} // namespace ferrovel
