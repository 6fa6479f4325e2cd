#pragma once

#include <optional>
#include <string>

namespace ferrovel::ZshRc {

// The marked block that loads the hook from .zshrc (or .bashrc: the block reads the same in both
// shells), or from fish's config.fish, in fish's words. Its first line records what installing changed
// beyond the block (a newline added after an unterminated last line, or a file created), so that
// removing it restores the file byte for byte.
constexpr const char* beginMarker = "# >>> ferrovel >>>";
constexpr const char* endMarker = "# <<< ferrovel <<<";

// The language of the file the block goes in: zsh's (which bash reads too) or fish's.
enum class Syntax {
    zsh,
    fish,
};

struct Edit
{
    // The new contents; absent when the file should not exist (it was created for the block alone).
    std::optional<std::string> contents;
    bool changed = false;
    std::string error; // set when the file cannot be edited safely; nothing should be written then
    // The block held lines the setup did not write (the user's own); the edit drops them with it.
    bool foreignLines = false;
};

// `rc` is the current file (absent when there is none); `hookFile` the absolute path of the file the
// block sources. An existing block is replaced in place, so installing twice leaves one block.
Edit withBlock(
    const std::optional<std::string>& rc, const std::string& hookFile, Syntax syntax = Syntax::zsh);

// Takes every block out again, with what installing added around it.
Edit withoutBlock(const std::optional<std::string>& rc, Syntax syntax = Syntax::zsh);

} // namespace ferrovel::ZshRc
