#pragma once

#include <string>
#include <string_view>

namespace ferrovel {

// The product's update page, opened in the user's browser on request; the program never fetches it.
namespace UpdateLink {

// The page's address, chosen at configure time (FERROVEL_UPDATE_BASE): https, path "/update"; empty when
// the build names no page.
std::string_view base();

// base with exactly one query item, v = the version (percent-encoded); any query of base is replaced.
// Empty when base is.
std::string url(std::string_view version);
std::string url(std::string_view base, std::string_view version);

} // namespace UpdateLink

} // namespace ferrovel
