/*
 * Reads check removed_ first, then the waiting twin, then the real store. Writes land in the twin
 * and in waitingValues_ and arm one shared timer, and flush drains both into the store. No key is
 * ever in removed_ and waitingValues_ at once, because wait() and remove() each erase it from the
 * other.
 */
#include "core/BufferedPreferences.h"

#include <type_traits>
#include <variant>

namespace ferrovel {

BufferedPreferences::BufferedPreferences(Preferences& store, Clock& clock)
    : store_(store)
    , timer_(clock.makeTimer())
{
}

BufferedPreferences::~BufferedPreferences()
{
    // Anything still waiting reaches the store here, and flush cancels the timer, whose callback
    // holds this, before timer_ is destroyed.
    flush();
}

const Preferences& BufferedPreferences::source(const std::string& key) const
{
    // Choosing by waitingValues_, the map that flush writes, keeps what a read returns in step
    // with what will reach the store.
    return waitingValues_.count(key) ? static_cast<const Preferences&>(waiting_) : store_;
}

bool BufferedPreferences::contains(const std::string& key) const
{
    if (removed_.count(key))
        return false;
    return source(key).contains(key);
}

double BufferedPreferences::readDouble(const std::string& key) const
{
    return removed_.count(key) ? 0.0 : source(key).readDouble(key);
}

std::int64_t BufferedPreferences::readInteger(const std::string& key) const
{
    return removed_.count(key) ? 0 : source(key).readInteger(key);
}

bool BufferedPreferences::readBool(const std::string& key) const
{
    return removed_.count(key) ? false : source(key).readBool(key);
}

std::optional<std::string> BufferedPreferences::readData(const std::string& key) const
{
    if (removed_.count(key))
        return std::nullopt;
    return source(key).readData(key);
}

std::optional<std::int64_t> BufferedPreferences::readStoredInteger(const std::string& key) const
{
    if (removed_.count(key))
        return std::nullopt;
    return source(key).readStoredInteger(key);
}

void BufferedPreferences::wait(const std::string& key, MemoryPreferences::Value value)
{
    // A later write of the same key replaces the earlier value, so only the last one is flushed.
    waitingValues_[key] = value;
    // A write after remove() of the same key cancels that remove, so flush writes the value
    // instead of deleting it.
    removed_.erase(key);
    schedule();
}

void BufferedPreferences::writeDouble(const std::string& key, double value)
{
    waiting_.writeDouble(key, value);
    wait(key, value);
}

void BufferedPreferences::writeInteger(const std::string& key, std::int64_t value)
{
    waiting_.writeInteger(key, value);
    wait(key, value);
}

void BufferedPreferences::writeBool(const std::string& key, bool value)
{
    waiting_.writeBool(key, value);
    wait(key, value);
}

void BufferedPreferences::writeData(const std::string& key, const std::string& bytes)
{
    waiting_.writeData(key, bytes);
    wait(key, bytes);
}

void BufferedPreferences::remove(const std::string& key)
{
    waiting_.remove(key);
    waitingValues_.erase(key);
    removed_.insert(key);
    schedule();
}

void BufferedPreferences::schedule()
{
    // The first change of a batch sets the time; later ones join it, so a steady stream of changes still
    // reaches the store once per flushMs.
    if (!timer_->isActive())
        timer_->start(flushMs, [this] { flush(); });
}

void BufferedPreferences::flush()
{
    // Cancelled first, so that a flush called by the owner leaves no shot to fire later on an
    // empty batch.
    timer_->cancel();
    for (const std::string& key : removed_)
        store_.remove(key);
    removed_.clear();
    for (const auto& [key, value] : waitingValues_) {
        std::visit(
            [this, &key](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                // The variant's alternative picks the matching typed write; anything that is not a
                // double, an integer or a bool is the bytes string.
                if constexpr (std::is_same_v<V, double>)
                    store_.writeDouble(key, v);
                else if constexpr (std::is_same_v<V, std::int64_t>)
                    store_.writeInteger(key, v);
                else if constexpr (std::is_same_v<V, bool>)
                    store_.writeBool(key, v);
                else
                    store_.writeData(key, v);
            },
            value);
    }
    waitingValues_.clear();
    // With the twin emptied, every key reads from the store until the next write.
    waiting_ = MemoryPreferences();
}

} // namespace ferrovel
