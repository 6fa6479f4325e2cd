/*
 * Builds the update page's address from the configured base. It drops any query and fragment from
 * the base, appends a single v item holding the percent-encoded version, then puts the fragment
 * back. An empty base gives an empty address.
 */
#include "core/UpdateLink.h"

#include "core/BuildValues.h"

namespace ferrovel::UpdateLink {

namespace {

// Everything but the unreserved characters is escaped, so a version can never add a query item or
// a fragment of its own.
std::string percentEncode(std::string_view text)
{
    // Each byte of the input, UTF-8 included, is escaped on its own in upper-case hex. For
    // example, a space (0x20) becomes "%20": c >> 4 picks the digit 2 and c & 0xF picks 0.
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

} // namespace

std::string_view base()
{
    return BuildValues::updateBase;
}

std::string url(std::string_view version)
{
    return url(base(), version);
}

std::string url(std::string_view baseURL, std::string_view version)
{
    if (baseURL.empty())
        return {};
    std::string_view fragment;
    // The fragment is split off first, because a '?' after '#' belongs to the fragment and is not
    // a query.
    if (const std::size_t hash = baseURL.find('#'); hash != std::string_view::npos) {
        fragment = baseURL.substr(hash);
        baseURL = baseURL.substr(0, hash);
    }
    if (const std::size_t query = baseURL.find('?'); query != std::string_view::npos)
        baseURL = baseURL.substr(0, query);
    // For example, base "…/update?old=1#top" with version "1.2 b" gives "…/update?v=1.2%20b#top".
    return std::string(baseURL) + "?v=" + percentEncode(version) + std::string(fragment);
}

} // namespace ferrovel::UpdateLink
