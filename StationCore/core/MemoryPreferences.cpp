/*
 * Keeps each preference in one ordered map as a tagged value and answers every typed read from
 * whatever kind the key last held. A write replaces both the value and its kind. A read of a
 * missing key gives the type's zero, and reads across kinds go through numberAs: a bool written as
 * true reads as 1.0 or 1, while data reads as zero from every number read.
 */
#include "core/MemoryPreferences.h"

namespace ferrovel {

namespace {

// Numbers and bools convert among themselves the way a typed store would; data never reads as a number.
template<typename T>
T numberAs(const MemoryPreferences::Value& v)
{
    // Each alternative is cast straight to T and a string gives T's zero; for int64 the double
    // case is safe only because readInteger screens out-of-range floats before calling this.
    return std::visit(
        [](const auto& x) -> T {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::string>)
                return T {};
            else
                return static_cast<T>(x);
        },
        v);
}

} // namespace

const MemoryPreferences::Value* MemoryPreferences::find(const std::string& key) const
{
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

bool MemoryPreferences::contains(const std::string& key) const
{
    return find(key) != nullptr;
}

double MemoryPreferences::readDouble(const std::string& key) const
{
    const Value* v = find(key);
    return v ? numberAs<double>(*v) : 0.0;
}

std::int64_t MemoryPreferences::readInteger(const std::string& key) const
{
    const Value* v = find(key);
    if (!v)
        return 0;
    // Example: a stored 1e19 falls outside the bounds and reads as 0, NaN fails both comparisons
    // and also reads as 0, while 2.7 passes and truncates to 2.
    if (const double* d = std::get_if<double>(v)) {
        // Out-of-range floats have no integer value; read them as zero rather than converting undefinedly.
        if (!(*d >= -9.2e18 && *d <= 9.2e18))
            return 0;
    }
    return numberAs<std::int64_t>(*v);
}

bool MemoryPreferences::readBool(const std::string& key) const
{
    const Value* v = find(key);
    // Any nonzero number reads as true, so an integer 5 or a double 0.5 gives true; data reads as
    // false.
    return v ? numberAs<double>(*v) != 0.0 : false;
}

std::optional<std::string> MemoryPreferences::readData(const std::string& key) const
{
    const Value* v = find(key);
    // Only text stored by writeData comes back; a number under the key gives nothing, not its
    // digits.
    if (const std::string* s = v ? std::get_if<std::string>(v) : nullptr)
        return *s;
    return std::nullopt;
}

std::optional<std::int64_t> MemoryPreferences::readStoredInteger(const std::string& key) const
{
    const Value* v = find(key);
    // Only the exact integer alternative counts: the same number written as a double or a bool
    // gives nothing here, though readInteger would convert it.
    if (const std::int64_t* i = v ? std::get_if<std::int64_t>(v) : nullptr)
        return *i;
    return std::nullopt;
}

void MemoryPreferences::writeDouble(const std::string& key, double value)
{
    // Assigning the variant replaces the kind as well, so writing a double over an integer makes
    // readStoredInteger give nothing afterwards.
    values_[key] = value;
}
void MemoryPreferences::writeInteger(const std::string& key, std::int64_t value)
{
    values_[key] = value;
}
void MemoryPreferences::writeBool(const std::string& key, bool value)
{
    values_[key] = value;
}
void MemoryPreferences::writeData(const std::string& key, const std::string& bytes)
{
    values_[key] = bytes;
}
void MemoryPreferences::remove(const std::string& key)
{
    // Erasing a key that holds nothing leaves the map unchanged.
    values_.erase(key);
}

} // namespace ferrovel
