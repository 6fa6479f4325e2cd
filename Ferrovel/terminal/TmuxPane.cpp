/*
 * Talks to a tmux server through its socket to bring a pane into view. socketOf accepts the socket
 * path from a TMUX-style value only when it is a socket owned by the user. select asks the server
 * for the pane's session, selects the pane's window and the pane, then finds the client process
 * showing that session. When no client shows it, the most recently active client is switched
 * there.
 */
#include "terminal/TmuxPane.h"

#include <QProcess>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace ferrovel::TmuxPane {

namespace {

// tmux answers in milliseconds; a server that does not is treated as gone rather than freezing a click.
constexpr int timeoutMs = 1500;

struct Run
{
    bool ok = false;
    QString out;
};

// Runs tmux -S socket with the given arguments. A run that times out is killed and reported as not
// ok with empty output, and ok needs a normal exit with code 0.
Run tmux(const std::string& socket, QStringList arguments)
{
    QProcess process;
    arguments.prepend(QString::fromStdString(socket));
    arguments.prepend(QStringLiteral("-S"));
    process.start(QStringLiteral("tmux"), arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(timeoutMs);
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
        QString::fromUtf8(process.readAllStandardOutput())};
}

} // namespace

std::optional<std::string> socketOf(const std::string& tmuxVariable)
{
    // Only the part before the first comma is the path: "/tmp/tmux-1000/default,1234,0" gives
    // "/tmp/tmux-1000/default". lstat does not follow a symlink, so a link at that path fails the
    // socket check.
    const std::string path = tmuxVariable.substr(0, tmuxVariable.find(','));
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
        return std::nullopt;
    return path;
}

Selection select(const std::string& socket, const std::string& pane)
{
    const QString target = QString::fromStdString(pane);
    const Run session = tmux(socket,
        {QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"), target,
            QStringLiteral("#{session_id}")});
    if (!session.ok || session.out.trimmed().isEmpty())
        return {
            false, QT_TRANSLATE_NOOP("ferrovel::TerminalAccess", "Its tmux pane has closed."), std::nullopt};
    const QString sessionId = session.out.trimmed();

    // The results of these two calls are not checked. The pane's session was just found above.
    tmux(socket, {QStringLiteral("select-window"), QStringLiteral("-t"), target});
    tmux(socket, {QStringLiteral("select-pane"), QStringLiteral("-t"), target});

    // The client that shows the session, or failing that the one used last, which is moved to it.
    const Run clients = tmux(socket,
        {QStringLiteral("list-clients"), QStringLiteral("-F"),
            QStringLiteral("#{client_activity} #{client_pid} #{session_id} #{client_tty}")});
    std::optional<std::int64_t> showing;
    qint64 showingActivity = -1;
    std::optional<std::int64_t> latestPid;
    QString latestTty;
    qint64 latestActivity = -1;
    for (const QString& line : clients.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.size() < 4)
            continue;
        bool okActivity = false;
        bool okPid = false;
        const qint64 activity = f[0].toLongLong(&okActivity);
        const qint64 pid = f[1].toLongLong(&okPid);
        if (!okPid || pid < 1)
            continue;
        // Among the clients on the pane's session, the most active one wins. A client whose
        // activity did not parse counts as 0 here but is never picked as the latest.
        if (f[2] == sessionId && (!showing || activity > showingActivity)) {
            showing = pid;
            showingActivity = activity;
        }
        if (okActivity && activity > latestActivity) {
            latestActivity = activity;
            latestPid = pid;
            latestTty = f[3];
        }
    }
    if (!showing && latestPid) {
        tmux(socket,
            {QStringLiteral("switch-client"), QStringLiteral("-c"), latestTty, QStringLiteral("-t"), target});
        showing = latestPid;
    }
    // selected stays true here: the pane was selected even though no client shows it, and why says
    // so.
    if (!showing)
        return {true, QT_TRANSLATE_NOOP("ferrovel::TerminalAccess", "No terminal shows its tmux session."),
            std::nullopt};
    return {true, {}, showing};
}

} // namespace ferrovel::TmuxPane
