/*
 * Picks a window activator for the running desktop and checks the terminal details of each request
 * before activating anything. raise() refuses when there is no activator or no place, or when the
 * named pid is gone, belongs to another user, or started at another time. For a tmux pane it
 * selects the pane and raises the tmux client's process chain. Otherwise the shell's own chain and
 * the named window go to the activator.
 */
#include "terminal/TerminalRaiser.h"

#include "terminal/KWinActivator.h"
#include "terminal/ProcessTree.h"
#include "terminal/TmuxPane.h"
#include "terminal/X11Activator.h"

#include <QGuiApplication>

namespace ferrovel {

TerminalRaiser::TerminalRaiser(std::unique_ptr<WindowActivator> activator, std::string unavailableWhy)
    : activator_(std::move(activator))
    , unavailableWhy_(std::move(unavailableWhy))
{
}

TerminalRaiser::~TerminalRaiser() = default;

std::unique_ptr<TerminalRaiser> TerminalRaiser::forDesktop()
{
    const QString platform = QGuiApplication::platformName();
    // X11 is used only when a display connection could be made. Otherwise the checks fall through
    // to the raiser with no activator, since an xcb platform never matches the Wayland test.
    if (platform == QLatin1String("xcb")) {
        auto x11 = std::make_unique<X11Activator>();
        if (x11->isConnected())
            return std::make_unique<TerminalRaiser>(std::move(x11));
    }
    if (platform.startsWith(QLatin1String("wayland"))
        && qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE"))
        && KWinActivator::isAvailable())
        return std::make_unique<TerminalRaiser>(std::make_unique<KWinActivator>());
    // A null activator makes unavailable() return this sentence and makes raise() fail with it.
    return std::make_unique<TerminalRaiser>(nullptr,
        QT_TRANSLATE_NOOP(
            "ferrovel::TerminalAccess", "This desktop does not let Ferrovel bring a terminal to the front."));
}

std::optional<std::string> TerminalRaiser::unavailable() const
{
    if (activator_)
        return std::nullopt;
    return unavailableWhy_;
}

RaiseOutcome TerminalRaiser::raise(const std::optional<TerminalInfo>& where)
{
    if (!activator_)
        return RaiseOutcome::failed(unavailableWhy_);
    if (!where || (!where->pid && !where->window && !where->pane))
        return RaiseOutcome::failed(
            QT_TRANSLATE_NOOP("ferrovel::TerminalAccess", "No terminal is known for this train."));
    if (where->pid && !ProcessTree::isOwn(*where->pid))
        return RaiseOutcome::failed(
            QT_TRANSLATE_NOOP("ferrovel::TerminalAccess", "Its terminal has closed."));
    // The pid may have been reused since the line arrived: only the process that started then is the shell.
    if (where->pid && where->pidStartedAt && ProcessTree::startTimeOf(*where->pid) != where->pidStartedAt)
        return RaiseOutcome::failed(
            QT_TRANSLATE_NOOP("ferrovel::TerminalAccess", "Its terminal has closed."));

    // Inside tmux the shell's own ancestors lead to the tmux server, not to a terminal: the window to
    // raise is the one showing the tmux client.
    if (where->pane && where->tmux) {
        const auto socket = TmuxPane::socketOf(*where->tmux);
        if (!socket)
            return RaiseOutcome::failed(
                QT_TRANSLATE_NOOP("ferrovel::TerminalAccess", "Its tmux server is gone."));
        const auto selection = TmuxPane::select(*socket, *where->pane);
        if (!selection.selected)
            return RaiseOutcome::failed(selection.why);
        if (!selection.clientPid)
            return RaiseOutcome::failed(selection.why);
        // The window the row named is not passed here, only the tmux client's process and its
        // ancestors.
        return activator_->activate(std::nullopt, ProcessTree::selfAndAncestors(*selection.clientPid));
    }
    const auto chain = where->pid ? ProcessTree::selfAndAncestors(*where->pid) : std::vector<std::int64_t> {};
    return activator_->activate(where->window, chain);
}

} // namespace ferrovel
