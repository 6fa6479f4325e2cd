#include "shell/DemoMode.h"

#include "platform/StationPaths.h"

#include <QDir>

#include <chrono>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ferrovel {

namespace {

bool makePrivateDir(const fs::path& path)
{
    std::error_code error;
    fs::create_directories(path, error);
    return !error && ::chmod(path.c_str(), 0700) == 0;
}

// One line in one write, appended, as the hooks do it.
bool appendLine(const fs::path& file, const std::string& line)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string bytes = line + "\n";
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    return ok;
}

Ms wallNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::unique_ptr<DemoMode> DemoMode::prepare()
{
    std::unique_ptr<DemoMode> demo(new DemoMode);
    demo->dir_.setAutoRemove(true);
    if (!demo->dir_.isValid())
        return nullptr;
    const fs::path root = demo->dir_.path().toStdString();
    demo->home_ = root / "home";
    const fs::path shared = demo->home_ / ".ferrovel";
    const fs::path config = root / "config";
    const fs::path data = root / "data";
    const fs::path cache = root / "cache";
    const fs::path state = root / "state";
    for (const fs::path& folder : {demo->home_, shared, config, data, cache, state}) {
        if (!makePrivateDir(folder))
            return nullptr;
    }

    // Settings, the support folder and the autostart entry follow the XDG variables; the shared folder
    // follows the recorded home, which the environment cannot move, so it is pointed at the demo home too.
    qputenv("HOME", QByteArray::fromStdString(demo->home_.string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.string()));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.string()));
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.string()));
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(state.string()));
    StationPaths::setRealHome(demo->home_);

    // A setup made a moment ago: the board greets with its "Setup complete" row and needs no welcome.
    nlohmann::ordered_json setup {{"setupVersion", 2}, {"claude", true}, {"zsh", true}, {"at", wallNowMs()}};
    if (!appendLine(shared / "setup.json", setup.dump()))
        return nullptr;
    const int events = ::open((shared / "events.ndjson").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (events < 0)
        return nullptr;
    ::close(events);
    return demo;
}

DemoMode::~DemoMode() = default;

void DemoMode::start(Clock& clock)
{
    clock_ = &clock;
    timer_ = clock.makeTimer();
    startedAt_ = clock.monotonicMs();
    steps_ = demoScript(clock.nowMs(), home_.string());
    next_ = 0;
    writeDue();
}

void DemoMode::writeDue()
{
    const Ms elapsed = clock_->monotonicMs() - startedAt_;
    const fs::path events = StationPaths::eventsFile();
    while (next_ < steps_.size() && steps_[next_].offsetMs <= elapsed)
        appendLine(events, steps_[next_++].line);
    if (next_ < steps_.size())
        timer_->start(steps_[next_].offsetMs - elapsed, [this] { writeDue(); });
}

} // namespace ferrovel
