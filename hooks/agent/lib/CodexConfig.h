#pragma once

#include <optional>
#include <string>
#include <string_view>

// Codex's config.toml, read with a TOML library and changed by one marked block at its top: the `notify`
// program that reports each finished turn where the client's hooks are switched off. Every other byte of
// the user's file stays as it was (comments, order, spacing), and the result is checked by parsing it
// again: it must hold the user's settings unchanged plus our one key, or nothing is written.
namespace ferrovel::CodexConfig {

struct Facts
{
    bool hooksOff = false; // [features] hooks (or the older codex_hooks) set to false
    bool hasNotify = false; // a `notify` program is configured
    bool notifyIsOurs = false; // it is exactly the block notifyBlock() writes
};

// What the file says, or nothing with `error` set when it is no valid TOML.
std::optional<Facts> read(std::string_view text, std::string& error);

// The block that makes Codex run the hook program at `binaryPath` after each turn: a comment line and
// the `notify` key, whose value the TOML library writes.
std::string notifyBlock(const std::string& binaryPath);

struct Edit
{
    std::optional<std::string> contents; // the new file; absent: remove the file (it held only our block)
    bool changed = false;
    std::string error; // not empty: the file was left as it is, for this reason
};

// `current` (absent: no file yet) with our notify block added. A file with a notify program of the
// user's own is left alone: Codex runs one program only.
Edit withNotify(const std::optional<std::string>& current, const std::string& binaryPath);

// `current` without our notify block, byte for byte as it was before withNotify().
Edit withoutNotify(const std::optional<std::string>& current);

} // namespace ferrovel::CodexConfig
