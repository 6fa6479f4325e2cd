#pragma once

#include "core/SetupInfo.h"

#include <optional>

namespace ferrovel {

// The verdict on the setup file: current, too old (the hooks must be installed again), or no usable file.
struct SetupState
{
    enum class Kind { outdated, ok, missing };

    static SetupState outdated(const SetupInfo& info) { return {Kind::outdated, info}; }
    static SetupState ok(const SetupInfo& info) { return {Kind::ok, info}; }
    static SetupState missing() { return {Kind::missing, std::nullopt}; }

    Kind kind() const { return kind_; }
    // The record read, for ok and outdated.
    const std::optional<SetupInfo>& info() const { return info_; }
    bool isOK() const { return kind_ == Kind::ok; }

    bool operator==(const SetupState&) const = default;

private:
    SetupState(Kind kind, std::optional<SetupInfo> info)
        : kind_(kind)
        , info_(info)
    {
    }

    Kind kind_;
    std::optional<SetupInfo> info_;
};

} // namespace ferrovel
