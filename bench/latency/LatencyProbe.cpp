// ferrovel-latency: appends one event line at a time to a fresh events file and measures the time until
// the watcher's onEvent receives it; prints the median, 99th percentile and maximum in milliseconds.
//
//   ferrovel-latency [--samples N] [--poll-only-samples M]
//
// First with change notifications (N samples, default 1000), then with the one-second poll alone (M
// samples, default 60; each takes up to a second, so the appends are spread over the poll's phase).
#include "platform/EventsWatcher.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ferrovel;
using Clock = std::chrono::steady_clock;

namespace {

// Shared by onEvent and the loop in measure, and always read or written under mutex. delivered
// holds the ts of the last event received, and at holds the moment it arrived.
struct Probe
{
    std::mutex mutex;
    std::condition_variable arrived;
    std::int64_t delivered = 0;
    Clock::time_point at;
};

// Picks the nearest rank after rounding, and the caller passes a sorted, non-empty vector. With
// 1000 samples and p = 0.99, the index is 0.99 × 999 + 0.5 = 989.51, which becomes 989.
double percentile(std::vector<double> sorted, double p)
{
    const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

// Returns 0 only if every sample arrived. It returns 1 if any sample was lost, nothing was
// delivered, or an append failed.
int measure(const std::string& folder, bool notifications, int samples)
{
    const std::string file = folder + (notifications ? "/notify.ndjson" : "/poll.ndjson");
    Probe probe;
    EventsWatcher watcher(file,
        [&](Event e) {
            const auto now = Clock::now();
            std::lock_guard lock(probe.mutex);
            // Each line's ts is its sample number i, so this value tells the loop which append has
            // arrived.
            probe.delivered = e.ts;
            probe.at = now;
            probe.arrived.notify_one();
        },
        {notifications});
    watcher.start();
    // Appending starts only once isWatching() reports true.
    while (!watcher.isWatching())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // The fixed seed makes the poll-only gaps the same on every run.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> gapMs(0, 999);
    std::vector<double> latencies;
    int lost = 0;
    for (int i = 1; i <= samples; ++i) {
        if (!notifications)
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs(random)));
        const std::string line = "{\"v\":1,\"ts\":" + std::to_string(i)
            + ",\"src\":\"shell\",\"id\":\"probe\",\"event\":\"start\",\"cmd\":\"make\"}\n";
        // The clock starts before open, so the latency includes opening, writing and closing the
        // file.
        const auto start = Clock::now();
        const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            std::perror("append");
            return 1;
        }
        ::close(fd);
        std::unique_lock lock(probe.mutex);
        // The predicate waits for this sample's own number. A sample that stays silent for 5 s
        // counts as lost, and the loop moves on to the next one.
        if (!probe.arrived.wait_for(lock, std::chrono::seconds(5), [&] { return probe.delivered == i; })) {
            ++lost;
            continue;
        }
        // probe.at was taken inside onEvent, so the time spent waking this thread is not counted.
        latencies.push_back(std::chrono::duration<double, std::milli>(probe.at - start).count());
    }
    watcher.stop();
    if (latencies.empty()) {
        std::printf("%s: nothing delivered\n", notifications ? "notifications" : "poll only");
        return 1;
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("%-13s samples %5zu  p50 %8.3f ms  p99 %8.3f ms  max %8.3f ms  lost %d\n",
        notifications ? "notifications" : "poll only", latencies.size(), percentile(latencies, 0.5),
        percentile(latencies, 0.99), latencies.back(), lost);
    return lost == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    int samples = 1000;
    int pollOnlySamples = 60;
    // Reads flag and value pairs; a final flag with no value after it is ignored. A value atoi
    // cannot read becomes 0, which skips that phase below.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--samples") == 0)
            samples = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--poll-only-samples") == 0)
            pollOnlySamples = std::atoi(argv[i + 1]);
    }
    // A writable array, because mkdtemp replaces the XXXXXX in place.
    char folder[] = "/tmp/ferrovel-latency-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    // ORs the results, so the exit status is 1 if either phase failed.
    int status = 0;
    if (samples > 0)
        status |= measure(folder, true, samples);
    if (pollOnlySamples > 0)
        status |= measure(folder, false, pollOnlySamples);
    std::remove((std::string(folder) + "/notify.ndjson").c_str());
    std::remove((std::string(folder) + "/poll.ndjson").c_str());
    ::rmdir(folder);
    return status;
}
