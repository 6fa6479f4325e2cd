// Events per second through the real binary and through the engine alone, side by side in one run: a
// realistic flood of 1k, 10k and 50k event lines (see floodLines) is parsed and applied by a TrainEngine in
// this process, then appended at once to the events file of a fresh Ferrovel, started at login with its
// windows hidden, until it has handled the last line. The app's CPU figure counts all its threads (the
// voice's among them) over that time; its resident size is read once it has settled.
// Events per second of wall time, and per second of CPU time (the engine's thread; all of the app's
// threads), so that a machine busy with other work shows in the first and barely in the second.
// Run it under scripts/with-desktop. Usage: ferrovel-flood-probe [--app PATH] [--sizes 1000,10000,50000]
#include "core/Event.h"
#include "core/LineSplitter.h"
#include "core/TrainEngine.h"
#include "support/ProbeStation.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <time.h>

using namespace ferrovel;
using namespace ferrovel::probe;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int skipped = 77;

double seconds(SteadyClock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double threadCpuSeconds()
{
    timespec t {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Rate
{
    double wall = 0;
    double cpu = 0;
};

// The engine's own pace on these lines: split as the watcher reads them (64 KiB chunks), parsed and
// applied at the wall-clock time, the best of three runs on a fresh engine; per second of wall time and
// per second of this thread's CPU time, which a machine busy with other work leaves nearly alone.
Rate engineRate(const std::vector<std::string>& lines)
{
    const std::string text = joinLines(lines);
    Rate best;
    for (int run = 0; run < 3; ++run) {
        TrainEngine engine;
        LineSplitter splitter;
        std::size_t applied = 0;
        const auto start = SteadyClock::now();
        const double cpuStart = threadCpuSeconds();
        for (std::size_t at = 0; at < text.size(); at += 64 * 1024) {
            for (const std::string& line : splitter.push(std::string_view(text).substr(at, 64 * 1024))) {
                if (const auto event = Event::parse(line)) {
                    engine.apply(*event, nowMs());
                    ++applied;
                }
            }
        }
        const double n = static_cast<double>(applied);
        best.wall = std::max(best.wall, n / seconds(SteadyClock::now() - start));
        best.cpu = std::max(best.cpu, n / (threadCpuSeconds() - cpuStart));
    }
    return best;
}

struct AppRun
{
    double wallRate = 0; // lines / time from the append to the last line handled
    double cpuRate = 0; // lines / CPU time of all threads over the same span
    double residentMb = 0;
};

double realSeconds()
{
    timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Written
{
    double at = 0; // the file's modification time, on the same clock as realSeconds
    std::int64_t size = -1;
};

Written written(const std::string& file)
{
    struct stat st = {};
    if (::stat(file.c_str(), &st) != 0)
        return {};
    return {static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9,
        static_cast<std::int64_t>(st.st_size)};
}

// Appends the flood, ended by a quick failure and a line the app marks in its settings file when it
// handles it (the id of a setup replay, whose time it records; the event itself changes no train), and
// waits for that mark. The settings reach the file within a second of a change, by design, so the mark
// says only that the flood is through: the flood's end is the moment the app wrote the log lines of its
// last batch, the quick failure's "SILENT" line among them.
AppRun appRate(const QString& app, std::vector<std::string> lines)
{
    Station station(app);
    station.start({QStringLiteral("--background")});
    const qint64 pid = station.pid();
    spin(2000);
    settle(pid);

    const std::string mark = std::to_string(nowMs() + 987'654'321);
    const std::string now = std::to_string(nowMs());
    lines.push_back("{\"v\":1,\"ts\":" + std::to_string(nowMs() - 1000)
        + ",\"src\":\"shell\",\"id\":\"z-last-" + mark + "\",\"event\":\"start\",\"cmd\":\"false\"}");
    lines.push_back("{\"v\":1,\"ts\":" + now + ",\"src\":\"shell\",\"id\":\"z-last-" + mark
        + "\",\"event\":\"stop\",\"exit\":1}");
    lines.push_back("{\"v\":1,\"ts\":" + now + ",\"src\":\"claude\",\"kind\":\"agent\",\"id\":\"setup-" + mark
        + "\",\"event\":\"end\"}");
    // The clock starts as the first byte goes into the file: joining the lines and opening the file are
    // the probe's own work, which the app cannot see, and took a few milliseconds of a 1k flood's figure.
    const std::string text = joinLines(lines);
    const int file = ::open(station.events().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        return {};
    const std::int64_t cpuBefore = cpuNs(pid);
    Written log = written(station.log());
    const auto start = SteadyClock::now();
    const double startedAt = realSeconds();
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t n = ::write(file, text.data() + written, text.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    ::close(file);
    // The flood is through when the app has written its last batch's log lines. A file's time may be the
    // kernel's coarse clock, up to a tick behind the real one, which is most of a small flood; so the log is
    // also watched: a write seen to have grown it happened after the look before. The later of the two is
    // the end, never earlier than the truth by more than one look's interval.
    double lookedAt = startedAt;
    double grewAfter = startedAt;
    const auto look = [&] {
        const double now = realSeconds();
        const Written seen = written(station.log());
        if (seen.size != log.size)
            grewAfter = lookedAt;
        log = seen;
        lookedAt = now;
    };
    while (!station.settingsHold(mark)) {
        if (!station.running() || SteadyClock::now() - start > std::chrono::minutes(10))
            return {};
        look();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    look();
    const double took = std::max(log.at, grewAfter) - startedAt;
    if (took <= 0)
        return {};
    AppRun out;
    const double n = static_cast<double>(lines.size());
    out.wallRate = n / took;
    out.cpuRate = n / (static_cast<double>(cpuNs(pid) - cpuBefore) / 1e9);
    settle(pid);
    out.residentMb = statusMb(pid, "VmRSS");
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

    std::printf("%8s | %11s %11s %7s | %11s %11s %7s | %8s\n", "lines", "engine", "app", "ratio",
        "engine CPU", "app CPU", "ratio", "app RSS");
    for (const int size : sizes) {
        const std::vector<std::string> lines = floodLines(size, nowMs(), "f" + std::to_string(size));
        const Rate engine = engineRate(lines);
        const AppRun run = appRate(app, lines);
        if (run.wallRate <= 0) {
            std::printf("Ferrovel ended during the %d-line flood\n", size);
            return 1;
        }
        const auto ratio = [](double of, double to) {
            char text[32];
            std::snprintf(text, sizeof text, "1/%.1f", of / to);
            return std::string(text);
        };
        std::printf("%8zu | %11.0f %11.0f %7s | %11.0f %11.0f %7s | %5.1f MB\n", lines.size(), engine.wall,
            run.wallRate, ratio(engine.wall, run.wallRate).c_str(), engine.cpu, run.cpuRate,
            ratio(engine.cpu, run.cpuRate).c_str(), run.residentMb);
    }
    return 0;
}
