#pragma once

#include <filesystem>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace ferrovel {

// Reports changes of a folder's entries (created, deleted, renamed to or from, replaced) and of the folder
// itself, not writes inside files. onChange runs on the thread that made the watcher (the main thread),
// once for each batch of changes the system reports. Construct it on a thread with a Qt event loop.
class FolderWatcher
{
public:
    // Creates the folder (0700, with missing parents) when it is missing, then watches it. A folder that
    // cannot be made or watched gives a watcher that never reports.
    FolderWatcher(std::filesystem::path folder, std::function<void()> onChange);
    ~FolderWatcher();

    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // Stops watching and closes the descriptor. Safe to call again, on a watcher that never watched, and
    // from inside onChange (which may also destroy the watcher).
    void stop();
    bool isWatching() const { return fd_ >= 0; }

private:
    void deliver();

    std::function<void()> onChange_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    bool delivering_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace ferrovel
