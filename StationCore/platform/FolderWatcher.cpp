#include "platform/FolderWatcher.h"

#include "platform/FileUtil.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

namespace ferrovel {

namespace {

constexpr std::uint32_t folderMask
    = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

FolderWatcher::FolderWatcher(std::filesystem::path folder, std::function<void()> onChange)
    : onChange_(std::move(onChange))
{
    files::makeFolders(folder);
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        return;
    if (::inotify_add_watch(fd_, folder.c_str(), folderMask) < 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { deliver(); });
}

FolderWatcher::~FolderWatcher()
{
    *alive_ = false;
    stop();
}

void FolderWatcher::stop()
{
    if (notifier_ != nullptr) {
        notifier_->setEnabled(false);
        // The notifier may be the one emitting right now; it goes once control is back in the event loop.
        if (delivering_)
            notifier_->deleteLater();
        else
            delete notifier_;
        notifier_ = nullptr;
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void FolderWatcher::deliver()
{
    bool changed = false;
    files::drainInotify(fd_, [&](const inotify_event& event) {
        // The removal of the watch itself, after the folder went, is no change of its own.
        if (!(event.mask & IN_IGNORED))
            changed = true;
    });
    if (!changed || !onChange_)
        return;
    // Copies, because the callback may destroy this watcher and with it the member it was called through.
    const std::shared_ptr<bool> alive = alive_;
    const std::function<void()> callback = onChange_;
    delivering_ = true;
    callback();
    if (*alive)
        delivering_ = false;
}

} // namespace ferrovel
