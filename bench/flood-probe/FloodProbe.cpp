// Events per second through the real binary and through the engine alone, side by side in one run: a
// realistic flood of 1k, 10k and 50k event lines (see floodLines) is parsed and applied by a TrainEngine in
// this process, then appended at once to the events file of a fresh Ferrovel, started at login with its
// windows hidden, whose threads' CPU time is watched until it has handled everything.
// Run it under scripts/with-desktop. Usage: ferrovel-flood-probe [--app PATH] [--sizes 1000,10000,50000]
#include "core/Event.h"
#include "core/LineSplitter.h"
#include "core/TrainEngine.h"
#include "support/ProbeStation.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <algorithm>
#include <thread>

using namespace ferrovel;
using namespace ferrovel::probe;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int skipped = 77;

double seconds(SteadyClock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The engine's own pace on these lines: split as the watcher reads them (64 KiB chunks), parsed and
// applied at the wall-clock time, the best of three runs on a fresh engine.
double engineRate(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text.append(line).push_back('\n');
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        TrainEngine engine;
        LineSplitter splitter;
        std::size_t applied = 0;
        const auto start = SteadyClock::now();
        for (std::size_t at = 0; at < text.size(); at += 64 * 1024) {
            for (const std::string& line : splitter.push(std::string_view(text).substr(at, 64 * 1024))) {
                if (const auto event = Event::parse(line)) {
                    engine.apply(*event, nowMs());
                    ++applied;
                }
            }
        }
        best = std::max(best, static_cast<double>(applied) / seconds(SteadyClock::now() - start));
    }
    return best;
}

struct AppRun
{
    double wallRate = 0; // lines / (last CPU use - append)
    double cpuRate = 0; // lines / CPU time of all threads
    double residentMb = 0;
};

// Appends the flood and follows the process's CPU time every millisecond; it has handled the flood when it
// has used no more than 0.2 ms in any millisecond for a whole second.
AppRun appRate(const QString& app, const std::vector<std::string>& lines)
{
    Station station(app);
    station.start({QStringLiteral("--background")});
    const qint64 pid = station.pid();
    spin(2000);
    settle(pid);

    const std::int64_t cpuBefore = cpuNs(pid);
    const auto start = SteadyClock::now();
    append(station.events(), lines);
    auto lastBusy = SteadyClock::now();
    std::int64_t cpu = cpuBefore;
    while (SteadyClock::now() - lastBusy < std::chrono::seconds(1)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::int64_t now = cpuNs(pid);
        if (now - cpu > 200'000)
            lastBusy = SteadyClock::now();
        cpu = now;
    }
    AppRun out;
    const double n = static_cast<double>(lines.size());
    out.wallRate = n / seconds(lastBusy - start);
    out.cpuRate = n / (static_cast<double>(cpu - cpuBefore) / 1e9);
    out.residentMb = statusMb(pid, "VmRSS");
    if (!station.running())
        out = {};
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = QCoreApplication::arguments();
    QString app = QStringLiteral(FERROVEL_BINARY);
    std::vector<int> sizes = {1000, 10000, 50000};
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QStringLiteral("--app"))
            app = args[i + 1];
        else if (args[i] == QStringLiteral("--sizes")) {
            sizes.clear();
            for (const QString& size : args[i + 1].split(QLatin1Char(',')))
                sizes.push_back(size.toInt());
        }
    }
    if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::printf("no tray host on the session bus: run this under scripts/with-desktop\n");
        return qEnvironmentVariableIsSet("FERROVEL_TEST_DESKTOP") ? 1 : skipped;
    }

    std::printf("%8s %14s %14s %10s %14s %10s\n", "lines", "engine ev/s", "app ev/s", "ratio", "app CPU ev/s",
        "app RSS");
    for (const int size : sizes) {
        const std::vector<std::string> lines = floodLines(size, nowMs(), "f" + std::to_string(size));
        const double engine = engineRate(lines);
        const AppRun run = appRate(app, lines);
        if (run.wallRate <= 0) {
            std::printf("Ferrovel ended during the %d-line flood\n", size);
            return 1;
        }
        std::printf("%8zu %14.0f %14.0f %10s %14.0f %7.1f MB\n", lines.size(), engine, run.wallRate,
            ("1/" + std::to_string(static_cast<int>(engine / run.wallRate + 0.5))).c_str(), run.cpuRate,
            run.residentMb);
    }
    return 0;
}
