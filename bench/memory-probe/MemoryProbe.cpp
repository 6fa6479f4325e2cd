// Memory of the real binary at each step of a day: after start, after the voice has spoken a shipped clip,
// at the end of a flood of events, and once every train of the flood has expired. Each step prints the
// resident size, the resident heap (anonymous memory, stacks aside), the peak, and the shared libraries
// mapped, naming those that came since the step before.
// Run it under scripts/with-desktop (which has a sound server). Usage:
//   ferrovel-memory-probe [--app PATH] [--events N] [--expiry-wait S]
// Defaults: 50000 events and 320 s of waiting, since a finished train leaves the board 300 s after it
// stopped.
#include "support/ProbeStation.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

using namespace ferrovel::probe;

namespace {

constexpr int skipped = 77;

class Steps
{
public:
    explicit Steps(qint64 pid)
        : pid_(pid)
    {
    }
    void print(const char* step)
    {
        const Mappings now = mappings(pid_);
        std::printf("%-34s RSS %6.1f MB  heap %6.1f MB  peak %6.1f MB  libraries %zu\n", step,
            statusMb(pid_, "VmRSS"), now.heapMb, statusMb(pid_, "VmHWM"), now.libraries.size());
        if (!libraries_.empty()) {
            std::string added;
            int count = 0;
            for (const std::string& library : now.libraries) {
                if (libraries_.contains(library))
                    continue;
                ++count;
                added += " " + library.substr(library.rfind('/') + 1);
            }
            if (count > 0)
                std::printf("    %d libraries more:%s\n", count, added.c_str());
        }
        libraries_ = now.libraries;
    }

private:
    qint64 pid_;
    std::set<std::string> libraries_;
};

int intOption(const QStringList& args, const QString& name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = QCoreApplication::arguments();
    QString app = QStringLiteral(FERROVEL_BINARY);
    if (const qsizetype at = args.indexOf(QStringLiteral("--app")); at >= 0 && at + 1 < args.size())
        app = args[at + 1];
    const int events = intOption(args, QStringLiteral("--events"), 50000);
    const int expiryWait = intOption(args, QStringLiteral("--expiry-wait"), 320);
    if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::printf("no tray host on the session bus: run this under scripts/with-desktop\n");
        return qEnvironmentVariableIsSet("FERROVEL_TEST_DESKTOP") ? 1 : skipped;
    }

    Station station(app);
    station.start({QStringLiteral("--background")});
    const qint64 pid = station.pid();
    spin(3000);
    settle(pid);
    Steps steps(pid);
    steps.print("after start");

    // A command that failed after 20 s: the voice calls it (a quicker failure would stay silent).
    const std::int64_t now = nowMs();
    append(station.events(),
        {"{\"v\":1,\"ts\":" + std::to_string(now - 20'000)
                + ",\"src\":\"shell\",\"id\":\"z-memory-1\",\"event\":\"start\",\"cmd\":\"make check\"}",
            "{\"v\":1,\"ts\":" + std::to_string(now)
                + ",\"src\":\"shell\",\"id\":\"z-memory-1\",\"event\":\"stop\",\"exit\":2}"});
    spin(8000);
    settle(pid);
    steps.print("after speaking a shipped clip");

    const std::vector<std::string> flood = floodLines(events, nowMs(), "m");
    append(station.events(), flood);
    settle(pid);
    steps.print(("at the end of a " + std::to_string(flood.size()) + "-line flood").c_str());

    if (expiryWait > 0) {
        spin(expiryWait * 1000);
        settle(pid);
        steps.print(("after " + std::to_string(expiryWait) + " s, the trains expired").c_str());
    }
    if (!station.running()) {
        std::printf("Ferrovel ended during the probe\n");
        return 1;
    }
    return 0;
}
