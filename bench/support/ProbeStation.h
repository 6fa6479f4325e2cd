#pragma once

// What the probes of the real binary share: a Ferrovel process on a home of its own, readers of its use of
// the machine from /proc, and a realistic flood of event lines written as the hooks write them.

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace ferrovel::probe {

inline std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Runs the event loop for about ms milliseconds, asleep between events, so the probe waits without taking
// a core from the process it measures.
inline void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

inline std::string readText(const std::string& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::int64_t statusField(const std::string& status, const std::string& key)
{
    const auto at = status.find("\n" + key + ":");
    return at == std::string::npos ? -1 : std::atoll(status.c_str() + at + key.size() + 2);
}

inline double statusMb(qint64 pid, const char* key)
{
    return static_cast<double>(statusField(readText("/proc/" + std::to_string(pid) + "/status"), key))
        / 1024.0;
}

// CPU time of every thread of a process so far, in nanoseconds.
inline std::int64_t cpuNs(qint64 pid)
{
    std::int64_t sum = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sum += std::atoll(
            readText((tasks + QLatin1Char('/') + tid + QStringLiteral("/schedstat")).toStdString()).c_str());
    return sum;
}

// Resident memory by kind, from the process's mappings: the heap (the brk heap and the anonymous
// mappings malloc makes for its other arenas and large blocks), and the shared libraries mapped.
struct Mappings
{
    double heapMb = 0; // resident anonymous memory, [heap] included, stacks left out
    std::set<std::string> libraries;
};

inline Mappings mappings(qint64 pid)
{
    Mappings out;
    std::istringstream smaps(readText("/proc/" + std::to_string(pid) + "/smaps"));
    std::string line;
    std::string name;
    bool anonymous = false;
    while (std::getline(smaps, line)) {
        // A mapping's header: "start-end perms offset dev inode [name]".
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17
            && line.find(':') > line.find(' ')) {
            std::istringstream header(line);
            std::string range, perms, offset, dev, inode;
            header >> range >> perms >> offset >> dev >> inode;
            std::getline(header >> std::ws, name);
            anonymous = inode == "0" && (name.empty() || name == "[heap]");
            if (name.find(".so") != std::string::npos && name.front() == '/')
                out.libraries.insert(name);
            continue;
        }
        if (anonymous && line.rfind("Rss:", 0) == 0)
            out.heapMb += static_cast<double>(std::atoll(line.c_str() + 4)) / 1024.0;
    }
    return out;
}

// Waits until the process has used under 2 % of a core for a second (at most limitMs).
inline void settle(qint64 pid, int limitMs = 120000)
{
    const auto start = std::chrono::steady_clock::now();
    std::int64_t before = cpuNs(pid);
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(limitMs)) {
        spin(1000);
        const std::int64_t after = cpuNs(pid);
        if (after - before < 20'000'000)
            return;
        before = after;
    }
}

// A Ferrovel process on a home of its own, set up and connected, so no welcome window opens. It takes its
// home from the user database, so it gets one of its own through nss_wrapper.
class Station
{
public:
    explicit Station(QString app)
        : app_(std::move(app))
    {
        for (const char* folder : {"home/.ferrovel", "config", "data"})
            QDir().mkpath(dir_.filePath(QString::fromLatin1(folder)));
        std::ofstream(dir_.filePath(QStringLiteral("passwd")).toStdString())
            << "tester:x:" << ::getuid() << ":" << ::getgid()
            << ":Tester:" << dir_.filePath(QStringLiteral("home")).toStdString() << ":/bin/sh\n";
        std::ofstream(dir_.filePath(QStringLiteral("group")).toStdString())
            << "tester:x:" << ::getgid() << ":\n";
        std::ofstream(dir_.filePath(QStringLiteral("home/.ferrovel/setup.json")).toStdString())
            << "{\"setupVersion\":2,\"claude\":true,\"zsh\":true,\"at\":" << nowMs() - 3'600'000 << "}";
    }
    ~Station() { stop(); }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    std::string events() const
    {
        return dir_.filePath(QStringLiteral("home/.ferrovel/events.ndjson")).toStdString();
    }
    std::string log() const
    {
        return dir_.filePath(QStringLiteral("data/Ferrovel/ferrovel.log")).toStdString();
    }
    std::string settings() const
    {
        return dir_.filePath(QStringLiteral("config/Ferrovel/Ferrovel.ini")).toStdString();
    }

    // Whether the settings file, or the temporary file a write of it goes through, holds text.
    bool settingsHold(const std::string& text) const
    {
        const QDir folder(dir_.filePath(QStringLiteral("config/Ferrovel")));
        for (const QString& name :
            folder.entryList({QStringLiteral("Ferrovel.ini*")}, QDir::Files | QDir::Hidden)) {
            if (readText(folder.filePath(name).toStdString()).find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    void start(const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir_.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral("libnss_wrapper.so"));
        env.insert(QStringLiteral("NSS_WRAPPER_PASSWD"), dir_.filePath(QStringLiteral("passwd")));
        env.insert(QStringLiteral("NSS_WRAPPER_GROUP"), dir_.filePath(QStringLiteral("group")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process_.setProcessEnvironment(env);
        process_.setProgram(app_);
        process_.setArguments(arguments);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        process_.waitForStarted(5000);
    }
    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(10000))
            process_.kill();
        process_.waitForFinished(2000);
    }
    qint64 pid() const { return process_.processId(); }
    bool running() const { return process_.state() == QProcess::Running; }

private:
    QString app_;
    QTemporaryDir dir_;
    QProcess process_;
};

// A realistic flood of count event lines, as the hooks of many shells and agents write them around now:
// short and long commands, quick and slow failures, interrupted ones, and agent sessions that start, work,
// ask for permission, ask a question, go on and stop. Every train finishes, so all of them expire 300 s
// after the flood; the last one is whole, so there may be a few lines more than count. tag keeps the ids
// of separate floods apart.
inline std::vector<std::string> floodLines(int count, std::int64_t now, const std::string& tag)
{
    const char* commands[]
        = {"make -j8 all", "cargo test --workspace", "git status", "npm run build", "pytest -q tests/unit",
            "docker compose up -d", "ctest --test-dir build", "rsync -a out/ /mnt/backup/"};
    const char* notes[] = {"Reading src/engine.cpp", "Editing tests/unit/engine_test.cpp",
        "Running cargo test", "Searching for callers of parse"};
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(count) + 16);
    char line[512];
    for (int n = 1; static_cast<int>(lines.size()) < count; ++n) {
        if (n % 7 != 0) {
            // One command in one of many shells. Ran for 2 s (short), 25 s or 150 s (long); most succeed,
            // some fail at once or after a long run, some are interrupted (exit 130).
            const std::int64_t ran = n % 4 == 0 ? 150'000 : n % 4 == 1 ? 25'000 : 2'000;
            const int exit = n % 13 == 0 ? 2 : n % 17 == 0 ? 130 : n % 19 == 0 ? 1 : 0;
            std::snprintf(line, sizeof line,
                "{\"v\":1,\"ts\":%lld,\"src\":\"shell\",\"id\":\"z-%s-%d\",\"event\":\"start\",\"cmd\":\"%"
                "s\","
                "\"folder\":\"/home/user/src/project-%d\"}",
                static_cast<long long>(now - ran), tag.c_str(), n, commands[n % 8], n % 37);
            lines.emplace_back(line);
            std::snprintf(line, sizeof line,
                "{\"v\":1,\"ts\":%lld,\"src\":\"shell\",\"id\":\"z-%s-%d\",\"event\":\"stop\",\"exit\":%d}",
                static_cast<long long>(now), tag.c_str(), n, exit);
            lines.emplace_back(line);
            continue;
        }
        const auto agent = [&](const char* event, std::int64_t ts, const std::string& extra) {
            std::snprintf(line, sizeof line,
                "{\"v\":1,\"ts\":%lld,\"src\":\"claude\",\"kind\":\"agent\",\"id\":\"6f1c2a9e-%s-%012d\","
                "\"event\":\"%s\",\"folder\":\"/home/user/src/agent-%d\"%s}",
                static_cast<long long>(ts), tag.c_str(), n, event, n % 23, extra.c_str());
            lines.emplace_back(line);
        };
        agent("start", now - 300'000, "");
        agent("resume", now - 299'000, ",\"title\":\"Refactor the event intake\"");
        for (const char* note : notes)
            agent("activity", now - 280'000, std::string(",\"note\":\"") + note + "\"");
        agent("wait", now - 200'000, ",\"note\":\"Claude needs your permission to use Bash\"");
        agent("resume", now - 190'000, ",\"cause\":\"tool\"");
        agent("stop", now - 120'000, ",\"note\":\"question\"");
        agent("resume", now - 60'000, "");
        agent("stop", now, n % 3 == 0 ? ",\"exit\":1" : ",\"exit\":0");
    }
    return lines;
}

inline std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text.append(line).push_back('\n');
    return text;
}

inline void append(const std::string& file, const std::vector<std::string>& lines)
{
    const std::string text = joinLines(lines);
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace ferrovel::probe
