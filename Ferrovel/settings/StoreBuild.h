#pragma once

#include <filesystem>

// Whether this copy of Ferrovel came from a software store, which then keeps it up to date. On Linux that
// is a Flatpak: the sandbox puts a file at this path in every Flatpak application's view of the disk.
namespace ferrovel::StoreBuild {

inline constexpr const char* flatpakInfo = "/.flatpak-info";

// True when a file exists at marker; its contents are never read.
bool isStoreBuild(const std::filesystem::path& marker = flatpakInfo);

} // namespace ferrovel::StoreBuild
