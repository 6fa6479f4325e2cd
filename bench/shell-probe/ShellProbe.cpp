// Measures the real Ferrovel binary on the test desktop (run it under scripts/with-desktop):
//   1. start-up: time from exec to its tray item registered with the tray host, for a launch from the
//      application menu (board shown) and a launch at login (--background), median of several launches;
//   2. idle: wake-ups per second (voluntary context switches of all its threads) and CPU over N seconds
//      with no trains and every window hidden;
//   3. memory: resident size after start, after a stream of events from many commands and agents, and
//      once their trains have expired; several rounds, so that growth between rounds shows.
// Usage: ferrovel-shell-probe [--app PATH] [--runs N] [--idle-seconds S] [--events E] [--rate PER_SECOND]
//                             [--rounds R] [--expiry-wait S]
// Defaults: 7 launches, 60 s, 50000 events at 1000 a second, 2 rounds, and 320 s of waiting after each
// round, since a finished train leaves the board 300 s after it stopped.
#include "support/ProbeStation.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace ferrovel::probe;

// The exit status ctest counts as a skip.
constexpr int skipped = 77;

// Runs the event loop for about ms milliseconds, asleep between events, so D-Bus signals keep arriving
// while the probe waits without the probe itself taking a core from the process it measures.
// Notes the moment each tray item is registered with the tray host, by the process that owns it.
class TrayRegistrations final : public QObject
{
    Q_OBJECT

public:
    TrayRegistrations()
    {
        QDBusConnection::sessionBus().connect(QStringLiteral("org.kde.StatusNotifierWatcher"),
            QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("org.kde.StatusNotifierWatcher"),
            QStringLiteral("StatusNotifierItemRegistered"), this, SLOT(registered(QString)));
        clock.start();
    }

    QElapsedTimer clock;
    std::map<qint64, qint64> registeredAt; // pid → clock's ms

public slots:
    void registered(const QString& item)
    {
        const qint64 at = clock.elapsed();
        const QString service = item.section(QLatin1Char('/'), 0, 0);
        const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(service);
        if (pid.isValid())
            registeredAt.emplace(static_cast<qint64>(pid.value()), at);
    }
};

// The binary under test: the build's own unless --app names another.
QString appPath = QStringLiteral(FERROVEL_BINARY);

// A Ferrovel process on a home of its own, set up and connected, so no welcome window opens.
// What one thread of a process has done so far: context switches and time on a CPU.
struct ThreadUsage
{
    std::string name;
    std::int64_t cpuNs = 0;
    // A voluntary switch is a thread going to sleep, so each one is followed by a wake-up; involuntary
    // ones are the machine's other work pushing a running thread aside.
    std::int64_t switches = 0;
    std::int64_t involuntary = 0;
};

// Every thread of a process, by thread id.
struct Usage
{
    std::map<std::string, ThreadUsage> threads;
    std::int64_t cpuNs = 0;
};

Usage usage(qint64 pid)
{
    Usage u;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const std::string dir = (tasks + QLatin1Char('/') + tid).toStdString();
        const std::string status = readText(dir + "/status");
        ThreadUsage t;
        t.switches = statusField(status, "voluntary_ctxt_switches");
        t.involuntary = statusField(status, "nonvoluntary_ctxt_switches");
        t.name = readText(dir + "/comm");
        while (!t.name.empty() && t.name.back() == '\n')
            t.name.pop_back();
        t.cpuNs = std::atoll(readText(dir + "/schedstat").c_str());
        u.cpuNs += t.cpuNs;
        u.threads[tid.toStdString()] = t;
    }
    return u;
}

// What a process did between two readings, thread by thread. A thread that ended meanwhile took its
// figures with it, so it is counted apart; one that started counts from nothing.
struct Window
{
    std::int64_t cpuNs = 0;
    std::int64_t switches = 0;
    std::int64_t involuntary = 0;
    std::map<std::string, std::int64_t> switchesByThread; // by thread name
    std::vector<std::string> ended; // names of the threads that ended
};

Window between(const Usage& before, const Usage& after)
{
    Window w;
    for (const auto& [tid, now] : after.threads) {
        const auto was = before.threads.find(tid);
        const ThreadUsage then = was == before.threads.end() ? ThreadUsage {} : was->second;
        w.cpuNs += now.cpuNs - then.cpuNs;
        w.switches += now.switches - then.switches;
        w.involuntary += now.involuntary - then.involuntary;
        w.switchesByThread[now.name] += now.switches - then.switches;
    }
    for (const auto& [tid, then] : before.threads) {
        if (!after.threads.contains(tid))
            w.ended.push_back(then.name);
    }
    return w;
}

int visibleWindows(qint64 pid)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
            QString::number(pid)});
    if (!xdotool.waitForFinished(5000))
        return -1;
    return static_cast<int>(xdotool.readAllStandardOutput().count('\n'));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Launches the binary runs times and reports the time from exec to its tray item.
bool measureStart(TrayRegistrations& tray, int runs, const QStringList& arguments, const char* what)
{
    Station station(appPath);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const qint64 startedAt = tray.clock.elapsed();
        station.start(arguments);
        const qint64 pid = station.pid();
        QElapsedTimer limit;
        limit.start();
        while (!tray.registeredAt.contains(pid) && limit.elapsed() < 10000 && station.running())
            spin(5);
        if (!tray.registeredAt.contains(pid)) {
            std::printf(
                "start (%s): no tray item after %lld ms\n", what, static_cast<long long>(limit.elapsed()));
            return false;
        }
        times.push_back(static_cast<double>(tray.registeredAt[pid] - startedAt));
        settle(pid, 5000);
        station.stop();
    }
    std::printf("start to tray item (%s): median %.0f ms, min %.0f, max %.0f over %d launches\n", what,
        median(times), *std::min_element(times.begin(), times.end()),
        *std::max_element(times.begin(), times.end()), runs);
    return true;
}

// Appends count event lines in slices, as hooks of many shells and agents do, each train finishing.
void streamEvents(const std::string& file, int count, int round, int perSecond)
{
    const char* commands[]
        = {"make -j8 all", "cargo test --workspace", "git status", "npm run build", "pytest -q tests/unit",
            "docker compose up -d", "ctest --test-dir build", "rsync -a out/ /mnt/backup/"};
    const char* notes[] = {"Reading src/engine.cpp", "Editing tests/unit/engine_test.cpp",
        "Running cargo test", "Searching for callers of parse"};
    std::ofstream out(file, std::ios::app);
    int written = 0;
    int n = 0;
    char line[512];
    auto put = [&](int len) {
        out.write(line, len);
        ++written;
        // Slices of a tenth of a second's worth of lines.
        if (written % std::max(1, perSecond / 10) == 0) {
            out.flush();
            spin(100);
        }
    };
    while (written < count) {
        ++n;
        const std::int64_t now = nowMs();
        if (n % 6 != 0) {
            // A command in one of many shells: most short, some long, some failing.
            const std::int64_t ran = n % 4 == 0 ? 150'000 : n % 4 == 1 ? 25'000 : 2'000;
            put(std::snprintf(line, sizeof line,
                "{\"v\":1,\"ts\":%lld,\"src\":\"shell\",\"id\":\"probe-%d-z%d\",\"event\":\"start\","
                "\"cmd\":\"%s\",\"folder\":\"/home/user/src/project-%d\"}\n",
                static_cast<long long>(now - ran), round, n, commands[n % 8], n % 37));
            put(std::snprintf(line, sizeof line,
                "{\"v\":1,\"ts\":%lld,\"src\":\"shell\",\"id\":\"probe-%d-z%d\",\"event\":\"stop\",\"exit\":%"
                "d}\n",
                static_cast<long long>(now), round, n, n % 13 == 0 ? 2 : 0));
            continue;
        }
        // An agent session of its own: it starts, works, asks, goes on and stops.
        const auto agent = [&](const char* event, std::int64_t ts, const char* extra) {
            put(std::snprintf(line, sizeof line,
                "{\"v\":1,\"ts\":%lld,\"src\":\"claude\",\"kind\":\"agent\",\"id\":\"6f1c2a9e-%04d-4a7b-9d2e-"
                "%012d\","
                "\"event\":\"%s\",\"folder\":\"/home/user/src/agent-%d\"%s}\n",
                static_cast<long long>(ts), round, n, event, n % 23, extra));
        };
        agent("start", now - 120'000, "");
        agent("resume", now - 119'000, ",\"title\":\"Refactor the event intake\"");
        for (const char* note : notes) {
            const std::string extra = std::string(",\"note\":\"") + note + "\"";
            agent("activity", now - 100'000, extra.c_str());
        }
        agent("wait", now - 60'000, ",\"note\":\"Claude needs your permission to use Bash\"");
        agent("resume", now - 50'000, "");
        agent("stop", now, ",\"exit\":0");
    }
    out.flush();
}

int run(int runs, int idleSeconds, int events, int rate, int rounds, int expiryWaitSeconds)
{
    if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::printf("no tray host on the session bus: run this under scripts/with-desktop\n");
        // Skipped, unless the test desktop was meant to be there.
        return qEnvironmentVariableIsSet("FERROVEL_TEST_DESKTOP") ? 1 : skipped;
    }
    TrayRegistrations tray;
    if (!measureStart(tray, runs, {}, "board shown")
        || !measureStart(tray, runs, {QStringLiteral("--background")}, "--background"))
        return 1;

    // One station, launched at login with setup done: no window on screen and no train on the board.
    Station station(appPath);
    station.start({QStringLiteral("--background")});
    const qint64 pid = station.pid();
    spin(3000);
    settle(pid);
    std::printf("visible windows while idle: %d\n", visibleWindows(pid));
    const double startRss = statusMb(pid, "VmRSS");
    const Usage before = usage(pid);
    spin(idleSeconds * 1000);
    const Window idle = between(before, usage(pid));
    std::printf(
        "idle over %d s: %.2f wake-ups/s (and %.2f/s pushed aside by other work), CPU %.4f %% of a core\n",
        idleSeconds, double(idle.switches) / idleSeconds, double(idle.involuntary) / idleSeconds,
        100.0 * double(idle.cpuNs) / (idleSeconds * 1e9));
    for (const std::string& name : idle.ended)
        std::printf("  thread %s ended meanwhile; its share is not counted\n", name.c_str());
    for (const auto& [name, switches] : idle.switchesByThread) {
        if (switches > 0)
            std::printf("  thread %-20s %.2f /s\n", name.c_str(), double(switches) / idleSeconds);
    }

    std::printf("resident after start: %.1f MB (%.1f MB of it shared library pages)\n", startRss,
        statusMb(pid, "RssFile"));
    for (int round = 1; round <= rounds; ++round) {
        QElapsedTimer took;
        took.start();
        streamEvents(station.events(), events, round, rate);
        const qint64 wroteMs = took.elapsed();
        settle(pid);
        std::printf("round %d: %d events written in %lld ms, handled after %lld ms; resident %.1f MB (peak "
                    "%.1f, heap and "
                    "stacks %.1f)\n",
            round, events, static_cast<long long>(wroteMs), static_cast<long long>(took.elapsed()),
            statusMb(pid, "VmRSS"), statusMb(pid, "VmHWM"), statusMb(pid, "RssAnon"));
        if (expiryWaitSeconds > 0) {
            spin(expiryWaitSeconds * 1000);
            settle(pid);
            std::printf("round %d: trains expired after %d s; resident %.1f MB (heap and stacks %.1f)\n",
                round, expiryWaitSeconds, statusMb(pid, "VmRSS"), statusMb(pid, "RssAnon"));
        }
    }
    if (!station.running()) {
        std::printf("Ferrovel ended during the probe\n");
        return 1;
    }
    return 0;
}

int intOption(const QStringList& args, const QString& name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (const qsizetype at = args.indexOf(QStringLiteral("--app")); at >= 0 && at + 1 < args.size())
        appPath = args[at + 1];
    return run(std::max(1, intOption(args, QStringLiteral("--runs"), 7)),
        std::max(1, intOption(args, QStringLiteral("--idle-seconds"), 60)),
        intOption(args, QStringLiteral("--events"), 50000),
        std::max(10, intOption(args, QStringLiteral("--rate"), 1000)),
        intOption(args, QStringLiteral("--rounds"), 2),
        intOption(args, QStringLiteral("--expiry-wait"), 320));
}

#include "ShellProbe.moc"
