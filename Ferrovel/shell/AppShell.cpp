#include "shell/AppShell.h"

#include "core/Announcer.h"
#include "core/BuildInfo.h"
#include "core/MenuIconState.h"
#include "core/VoiceSettings.h"
#include "model/AppModel.h"
#include "model/Settings.h"
#include "notify/Notifier.h"
#include "platform/EventsWatcher.h"
#include "platform/QtText.h"
#include "platform/StationLog.h"
#include "setup/SetupModel.h"
#include "shell/AboutText.h"
#include "shell/AccessibleWindows.h"
#include "shell/AppActions.h"
#include "shell/BoardWindow.h"
#include "shell/CardPopup.h"
#include "shell/DarkFrame.h"
#include "shell/TrayHostWait.h"
#include "shell/TrayIcon.h"
#include "shell/Views.h"
#include "shell/WaitingNotice.h"
#include "terminal/TerminalAccess.h"
#include "theme/Theme.h"
#include "theme/ThemePalette.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace ferrovel {

namespace {

void centre(QWidget* window)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame(QPoint(), window->size());
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void bringToFront(QWidget* window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

// The box's parts are the message box's own; a screen reader reads each by its name and what it is for.
void describeAbout(QMessageBox& box)
{
    box.setAccessibleDescription(AppShell::tr("The version of Ferrovel and its credits"));
    if (auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
        icon->setAccessibleName(AppShell::tr("Ferrovel icon"));
    // The text is read as plain words; the keyboard reaches it so that the version can be copied.
    if (auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        text->setAccessibleDescription(
            AppShell::tr("The version and build of Ferrovel, to copy into a report"));
    if (QAbstractButton* close = box.button(QMessageBox::Close))
        close->setAccessibleDescription(AppShell::tr("Closes this window"));
}

// Where the pointer is can be asked on X11 (and XWayland); a native Wayland session answers nonsense.
bool pointerIsKnown()
{
    return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

} // namespace

AppShell::AppShell(AppParts parts, QObject* parent)
    : QObject(parent)
    , parts_(std::move(parts))
    , actions_(std::make_unique<AppActions>(parts_.settings, parts_.model.ui()))
{
    connect(actions_->openBoard(), &QAction::triggered, this, &AppShell::openBoard);
    connect(actions_->mute(), &QAction::triggered, this, &AppShell::toggleMute);
    connect(actions_->settings(), &QAction::triggered, this, &AppShell::showSettings);
    connect(actions_->about(), &QAction::triggered, this, &AppShell::showAbout);
    connect(actions_->quit(), &QAction::triggered, this, [this] { quit(QStringLiteral("quit")); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppShell::shutdown);
}

AppShell::~AppShell()
{
    shutdown();
}

CardPopup* AppShell::card() const
{
    return card_;
}

void AppShell::log(const QString& line)
{
    parts_.log.write(toStdString(line));
}

void AppShell::playTestVoice(ScriptPlayer::Done heard)
{
    if (Announcer* announcer = parts_.model.announcer())
        announcer->playTest(std::move(heard));
}

void AppShell::launch()
{
    parts_.model.start();
    // Resolves the shared folder and, when it is connected, starts the events watcher.
    parts_.setup.start();

    QPointer<AppShell> self(this);
    parts_.notifier.onOpen = [self] {
        if (self)
            self->openBoard();
    };
    if (parts_.settings.voice().notifyWhenMicBusy)
        parts_.notifier.requestPermission();

    board_ = std::make_unique<BoardWindow>(*actions_, parts_);
    connect(board_.get(), &BoardWindow::activeChanged, this, &AppShell::onBoardActive);
    // A launch at login starts with the board hidden and without the welcome.
    const bool atLogin = parts_.options.background;
    if (!atLogin)
        openBoard();

    const bool setupComplete = parts_.setup.connected() && parts_.setup.state().isOK();
    if (!setupComplete && !atLogin)
        showWelcome();

    listenToModel();
    wireTerminals();

    hostWait_ = new TrayHostWait(parts_.clock, QDBusConnection::sessionBus(), this);
    connect(hostWait_, &TrayHostWait::done, this, &AppShell::createTray);
    hostWait_->start();
}

// The model tells every view what changed; the shell follows it for the tray icon and the board.
void AppShell::listenToModel()
{
    AppModel& model = parts_.model;
    connect(&model, &AppModel::stateChanged, this, &AppShell::refreshIcon);
    connect(&model, &AppModel::openBoardRequested, this, &AppShell::openBoard);
    notice_ = new AccessibleNotice(this);
    waitingNotice_ = new WaitingNotice(model.ui(), *notice_, this);
}

void AppShell::goToTerminal(const BoardRow& row)
{
    parts_.terminals.raise(row);
}

std::optional<BoardRow> AppShell::rowOf(const std::string& trainId)
{
    for (const BoardRow& row : parts_.model.ui().rows()) {
        if (row.id == trainId)
            return row;
    }
    return std::nullopt;
}

// A click on a train (a board row, a card row, the held-call notification) takes the user to its terminal.
void AppShell::wireTerminals()
{
    QPointer<AppShell> self(this);
    parts_.notifier.hasTerminal = [self](const std::string& trainId) {
        const auto row = self ? self->rowOf(trainId) : std::nullopt;
        return row && self->parts_.terminals.note(*row).raisable;
    };
    parts_.notifier.onGoToTerminal = [self](const std::string& trainId) {
        if (!self)
            return;
        if (const auto row = self->rowOf(trainId))
            self->goToTerminal(*row);
    };
    UIModel& ui = parts_.model.ui();
    TerminalAccess& terminals = parts_.terminals;
    connect(&ui, &UIModel::rowsChanged, this, [&ui, &terminals] { terminals.keepOnly(ui.rows()); });
}

void AppShell::createTray(bool hostFound)
{
    if (!hostFound && !TrayIcon::isAvailable()) {
        log(QStringLiteral("no tray: no StatusNotifier host and no system tray; the board stays open, and "
                           "closing it quits Ferrovel"));
        // Without a tray, a closed board would leave Ferrovel running with nothing on screen to reach it
        // by: closing the board is quitting, as for any window-only application.
        connect(board_.get(), &BoardWindow::closed, this, [this] {
            log(QStringLiteral("no tray: the board was closed, so Ferrovel quits"));
            quit(QStringLiteral("board closed, no tray"));
        });
        openBoard();
        emit trayReady(false);
        return;
    }
    if (!hostFound)
        log(QStringLiteral("tray: no StatusNotifier host, using the X11 system tray"));
    tray_ = std::make_unique<TrayIcon>(*actions_);
    connect(tray_.get(), &TrayIcon::clicked, this, &AppShell::toggleCard);
    refreshIcon();
    tray_->show();
    emit trayReady(true);
}

void AppShell::refreshIcon()
{
    if (!tray_)
        return;
    AppModel& model = parts_.model;
    tray_->showState(MenuIconState::resolve(model.ui().rows(), model.seenCancelled()));
}

void AppShell::openBoard()
{
    if (board_)
        board_->bringToFront();
}

void AppShell::onBoardActive(bool active)
{
    parts_.model.setBoardIsKey(active);
    if (active)
        parts_.model.markCancelledSeen();
}

void AppShell::toggleCard()
{
    if (card_) {
        card_->close();
        return;
    }
    // The press on the tray icon that closed the card as a click elsewhere must not open it again.
    if (outsideCloseAt_ && parts_.clock.monotonicMs() - *outsideCloseAt_ < sameClickMs)
        return;
    showCard();
}

void AppShell::showCard()
{
    // The card lists what the user has not seen yet first, so it is made before opening counts as seeing.
    auto* card = new CardPopup(parts_, *actions_, [this](const BoardRow& row) { goToTerminal(row); });
    card->setPalette(Theme::palette(Theme::page()));
    connect(card, &CardPopup::closedByUser, this, [this](bool outsideClick) {
        if (outsideClick)
            outsideCloseAt_ = parts_.clock.monotonicMs();
    });
    card_ = card;
    parts_.model.markCancelledSeen();
    std::optional<QRect> anchor = tray_ ? tray_->geometry() : std::nullopt;
    if (!anchor && pointerIsKnown())
        anchor = QRect(QCursor::pos(), QSize(1, 1));
    outsideCloseAt_.reset();
    card->popUp(anchor);
}

void AppShell::toggleMute()
{
    Announcer* announcer = parts_.model.announcer();
    if (!announcer)
        return;
    if (announcer->isUserMuted())
        announcer->unmute();
    else
        announcer->mute(muteMs);
    refreshIcon();
}

QWidget* AppShell::makeFixedWindow(const QString& title, QWidget* content)
{
    auto* window = new QWidget(nullptr,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
            | Qt::CustomizeWindowHint);
    window->setWindowTitle(title);
    // Escape closes it, as it closes every dialog.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    connect(escape, &QShortcut::activated, window, &QWidget::close);
    window->setPalette(Theme::palette(Theme::page()));
    askForDarkFrame(window);
    window->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    content->setParent(window);
    layout->addWidget(content);
    window->adjustSize();
    centre(window);
    return window;
}

void AppShell::showWelcome()
{
    if (!welcome_) {
        QWidget* content = makeWelcomeView(
            parts_, [this](ScriptPlayer::Done heard) { playTestVoice(std::move(heard)); },
            [this] {
                if (welcome_)
                    welcome_->close();
            },
            nullptr);
        welcome_.reset(makeFixedWindow(tr("Set up Ferrovel"), content));
        welcome_->setObjectName(QStringLiteral("WelcomeWindow"));
    }
    bringToFront(welcome_.get());
}

void AppShell::showSettings()
{
    if (settings_) {
        bringToFront(settings_.get());
        return;
    }
    settings_.reset(makeFixedWindow(tr("Ferrovel Settings"),
        makeSettingsView(
            parts_, [this](ScriptPlayer::Done heard) { playTestVoice(std::move(heard)); }, nullptr)));
    settings_->setObjectName(QStringLiteral("SettingsWindow"));
    bringToFront(settings_.get());
    // No control starts focused: the window takes the focus itself once it is up.
    QPointer<QWidget> window = settings_.get();
    QMetaObject::invokeMethod(
        this,
        [window] {
            if (!window)
                return;
            if (QWidget* focused = window->focusWidget())
                focused->clearFocus();
            window->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void AppShell::showAbout()
{
    if (!about_) {
        const BuildInfo::Dictionary& info = BuildInfo::mainInfo();
        std::optional<QString> build;
        if (const auto text = BuildInfo::buildText(BuildInfo::commit(info)))
            build = toQString(*text);
        about_ = std::make_unique<QMessageBox>();
        about_->setWindowTitle(tr("About Ferrovel"));
        about_->setTextFormat(Qt::RichText);
        about_->setText(AboutText::html(toQString(BuildInfo::version(info)), build));
        about_->setStandardButtons(QMessageBox::Close);
        // The style's stock glyph on the button only clutters a one-button box.
        about_->button(QMessageBox::Close)->setIcon(QIcon());
        about_->setPalette(Theme::palette(Theme::page()));
        askForDarkFrame(about_.get());
        about_->setWindowModality(Qt::NonModal);
        const QIcon icon = QApplication::windowIcon();
        if (!icon.isNull())
            about_->setIconPixmap(icon.pixmap(64, 64));
        describeAbout(*about_);
    }
    bringToFront(about_.get());
}

void AppShell::quit(const QString& why)
{
    if (quitReason_.isEmpty())
        quitReason_ = why;
    if (card_)
        card_->close();
    QCoreApplication::quit();
}

void AppShell::shutdown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    AppModel& model = parts_.model;
    disconnect(&model, nullptr, this, nullptr);
    parts_.notifier.onOpen = nullptr;
    parts_.notifier.hasTerminal = nullptr;
    parts_.notifier.onGoToTerminal = nullptr;
    // The watcher's thread stops before the process tears down what it posts to.
    if (EventsWatcher* watcher = model.watcher())
        watcher->stop();
    // Counters written at most once a second: the last second's go now (quit, SIGTERM, SIGHUP, logout).
    model.flush();
    log(QStringLiteral("Ferrovel stopped (%1)")
            .arg(quitReason_.isEmpty() ? QStringLiteral("quit") : quitReason_));
}

} // namespace ferrovel
