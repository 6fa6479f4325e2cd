#pragma once

namespace ferrovel {

// The reverse-DNS name the desktop knows Ferrovel by: its desktop file, its icon, its bus name and the
// entry notification servers group its notifications under all carry it, so they must agree.
inline constexpr const char* applicationId = "io.github.ferrovel.Ferrovel";

} // namespace ferrovel
