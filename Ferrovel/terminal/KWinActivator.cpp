/*
 * Raises a window on KWin by writing a small script holding the pids into a temporary file, then
 * loading it through KWin's Scripting object on the session bus, running it and unloading it
 * again. The script ranks windows by where their pid sits in the list, so the window of the
 * nearest process wins.
 */
#include "terminal/KWinActivator.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QStringList>
#include <QTemporaryFile>

namespace ferrovel {

namespace {

const QString service = QStringLiteral("org.kde.KWin");
const QString pluginName = QStringLiteral("ferrovel-raise-terminal");

// Only integers are formatted into the script. Example: pids {412, 300, 1} give "const pids =
// [412,300,1];". If 412 has no window and 300 does, the window of 300 has rank 1 and is activated.
QString script(const std::vector<std::int64_t>& pids)
{
    QStringList list;
    for (std::int64_t pid : pids)
        list << QString::number(pid);
    return QStringLiteral(
        "const pids = [%1];\n"
        "const windows = workspace.windowList ? workspace.windowList() : workspace.clientList();\n"
        "let best = null;\n"
        "let bestRank = pids.length;\n"
        "for (const w of windows) {\n"
        "    const rank = pids.indexOf(w.pid);\n"
        "    if (rank >= 0 && rank < bestRank) { best = w; bestRank = rank; }\n"
        "}\n"
        "if (best) {\n"
        "    if (workspace.activeWindow !== undefined) workspace.activeWindow = best;\n"
        "    else workspace.activeClient = best;\n"
        "}\n")
        .arg(list.join(QLatin1Char(',')));
}

} // namespace

bool KWinActivator::isAvailable()
{
    const auto bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(service).value();
}

RaiseOutcome KWinActivator::activate(std::optional<std::int64_t>, const std::vector<std::int64_t>& pids)
{
    if (pids.empty())
        return RaiseOutcome::failed(
            QT_TRANSLATE_NOOP("ferrovel::TerminalAccess", "Its terminal has closed."));
    // The script holds only numbers we checked; KWin reads it from a private file of ours.
    QTemporaryFile file;
    if (!file.open())
        return RaiseOutcome::failed(
            QT_TRANSLATE_NOOP("ferrovel::TerminalAccess", "Ferrovel could not write its request to KWin."));
    file.write(script(pids).toUtf8());
    // Flushed so the contents are on disk before KWin is told to read the file by name. The file
    // is removed when it goes out of scope at the end of this call.
    file.flush();

    QDBusInterface scripting(service, QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"));
    // Drops any script still loaded under the same plugin name before loading this one.
    scripting.call(QStringLiteral("unloadScript"), pluginName);
    const QDBusReply<int> id = scripting.call(QStringLiteral("loadScript"), file.fileName(), pluginName);
    if (!id.isValid() || id.value() < 0)
        return RaiseOutcome::failed(
            QT_TRANSLATE_NOOP("ferrovel::TerminalAccess", "KWin did not take Ferrovel's request."));
    // Plasma 6 puts the loaded script at /Scripting/ScriptN, Plasma 5 at /N.
    for (const QString& path :
        {QStringLiteral("/Scripting/Script%1").arg(id.value()), QStringLiteral("/%1").arg(id.value())}) {
        QDBusInterface loaded(service, path, QStringLiteral("org.kde.kwin.Script"));
        if (loaded.call(QStringLiteral("run")).type() != QDBusMessage::ErrorMessage)
            break;
    }
    // Unloaded after running, so no copy stays loaded in KWin between activations.
    scripting.call(QStringLiteral("unloadScript"), pluginName);
    return RaiseOutcome::done();
}

} // namespace ferrovel
