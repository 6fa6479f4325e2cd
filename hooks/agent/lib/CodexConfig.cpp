/*
 * Edits Codex's config.toml as text while using the TOML library to validate each step. parse
 * turns library exceptions into a one-line message; blockBinary recognises our block only when the
 * bytes equal what notifyBlock() writes for the path it names, and blockStart skips a UTF-8
 * byte-order mark. withNotify refuses a user's own notify, leaves an identical block alone, cuts
 * out one of ours for another path, splices the new block at the top and reparses to confirm
 * nothing else changed. withoutNotify cuts the block out again and asks for the file's removal
 * when nothing is left.
 */
#include "CodexConfig.h"

#include <sstream>
#include <toml.hpp>

namespace ferrovel::CodexConfig {

namespace {

constexpr std::string_view binaryName = "ferrovel-hook";
constexpr std::string_view comment = "# Ferrovel: reports each finished turn to Ferrovel's board (its setup "
                                     "added this; --uninstall removes it)\n";
constexpr std::string_view notifyLead = "notify = ";

std::optional<toml::value> parse(std::string_view text, std::string& error)
{
    try {
        std::istringstream in {std::string(text)};
        // The name "config.toml" only labels the library's error messages.
        return toml::parse(in, "config.toml");
    } catch (const std::exception& e) {
        // toml11 points at the line in several lines of its own; the first says what is wrong.
        std::string what = e.what();
        // Keeps the first line, then drops the 8-character "[error] " prefix when present.
        what = what.substr(0, what.find('\n'));
        if (what.starts_with("[error] "))
            what.erase(0, 8);
        error = "it is not valid TOML (" + what + ")";
        return std::nullopt;
    }
}

bool isFalse(const toml::value& table, const char* key)
{
    // Only a present key holding the boolean false counts; an absent key or a string "false" does
    // not.
    if (!table.is_table() || !table.contains(key))
        return false;
    const auto& v = table.at(key);
    return v.is_boolean() && !v.as_boolean();
}

// The program our block names, when `block` starts with exactly such a block.
std::optional<std::string> blockBinary(std::string_view text)
{
    // The comment must match byte for byte, newline included.
    if (!text.starts_with(comment))
        return std::nullopt;
    const auto line = text.substr(comment.size());
    const auto end = line.find('\n');
    // The notify line must end in a newline, so a block at the very end of a file without one is
    // not ours.
    if (end == std::string_view::npos || !line.starts_with(notifyLead))
        return std::nullopt;
    std::string error;
    // The notify line is parsed alone, apart from the rest of the file.
    const auto parsed = parse(line.substr(0, end + 1), error);
    if (!parsed || !parsed->contains("notify") || !parsed->at("notify").is_array())
        return std::nullopt;
    const auto& argv = parsed->at("notify").as_array();
    // Only the first element is type-checked here; the other two are confirmed by the byte
    // comparison with notifyBlock(path) below.
    if (argv.size() != 3 || !argv[0].is_string())
        return std::nullopt;
    const std::string path = argv[0].as_string();
    // E.g. "/usr/bin/ferrovel-hook" or "ferrovel-hook" match, "/usr/bin/my-ferrovel-hook" does
    // not; the exact-match branch comes first, so the index is never negative.
    const bool ourName = path == binaryName
        || (path.ends_with(binaryName) && path[path.size() - binaryName.size() - 1] == '/');
    // A hand-edited block, with other spacing or quoting, fails this comparison and is not ours.
    if (!ourName || text.substr(0, comment.size() + end + 1) != notifyBlock(path))
        return std::nullopt;
    return path;
}

// Where our block sits in `text`: only ever at the top, after a byte-order mark if there is one.
std::size_t blockStart(std::string_view text)
{
    // The three bytes of a UTF-8 byte-order mark.
    return text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}

} // namespace

std::optional<Facts> read(std::string_view text, std::string& error)
{
    const auto doc = parse(text, error);
    if (!doc)
        return std::nullopt;
    Facts facts;
    if (doc->contains("features")) {
        const auto& features = doc->at("features");
        // Either key set to false counts as hooks being off.
        facts.hooksOff = isFalse(features, "hooks") || isFalse(features, "codex_hooks");
    }
    facts.hasNotify = doc->contains("notify");
    // The key is found anywhere in the document, but it is ours only as the block at the top.
    facts.notifyIsOurs = facts.hasNotify && blockBinary(text.substr(blockStart(text))).has_value();
    return facts;
}

std::string notifyBlock(const std::string& binaryPath)
{
    // The library writes the array, so a path needing escapes is quoted correctly.
    const toml::value argv(
        toml::array {toml::value(binaryPath), toml::value("codex"), toml::value("notify")});
    return std::string(comment) + std::string(notifyLead) + toml::format(argv) + "\n";
}

Edit withNotify(const std::optional<std::string>& current, const std::string& binaryPath)
{
    Edit out;
    // No file is treated as empty text, which parses as an empty table.
    const std::string text = current.value_or(std::string {});
    std::string error;
    const auto before = parse(text, error);
    if (!before) {
        out.error = error;
        return out;
    }
    // Cannot fail here, since the same text has just parsed.
    const auto facts = read(text, error);
    const std::size_t at = blockStart(text);
    std::string rest = text;
    if (facts->hasNotify) {
        if (!facts->notifyIsOurs) {
            out.error = "it names a notify program of its own, and Codex runs only one";
            return out;
        }
        const auto block = blockBinary(std::string_view(text).substr(at));
        // Already our exact block for this path: contents are returned unchanged with changed
        // false.
        if (text.substr(at).starts_with(notifyBlock(binaryPath))) {
            out.contents = text;
            return out;
        }
        // Otherwise the block names another path; it is cut out by the length notifyBlock() gives
        // for that path.
        rest = text.substr(0, at) + text.substr(at + notifyBlock(*block).size());
    }
    // Inserted at the top, after any byte-order mark.
    const std::string after = rest.substr(0, at) + notifyBlock(binaryPath) + rest.substr(at);
    // The library confirms the splice: the user's settings as they were, plus our key.
    const auto check = parse(after, error);
    // The expected result is the original table with our key added; any difference in the reparsed
    // text refuses the edit.
    toml::value expected = *before;
    if (expected.is_table())
        expected.as_table()["notify"] = parse(notifyBlock(binaryPath), error)->at("notify");
    if (!check || !(*check == expected)) {
        out.error = "adding the notify program would change how the rest of it reads";
        return out;
    }
    out.contents = after;
    out.changed = true;
    return out;
}

Edit withoutNotify(const std::optional<std::string>& current)
{
    Edit out;
    // No file: nothing to remove, contents stay absent and changed stays false.
    if (!current)
        return out;
    const std::string& text = *current;
    std::string error;
    // A file that is not valid TOML is refused and left as it is.
    if (!parse(text, error)) {
        out.error = error;
        return out;
    }
    const std::size_t at = blockStart(text);
    const auto binary = blockBinary(std::string_view(text).substr(at));
    out.contents = text;
    // Without our block the file is returned as it is, changed false.
    if (!binary)
        return out;
    // Only the block's bytes go; a byte-order mark before it stays, so a file of mark plus block
    // keeps the mark and is not removed.
    const std::string after = text.substr(0, at) + text.substr(at + notifyBlock(*binary).size());
    out.changed = true;
    // A file that held nothing but our block was made by the setup: it goes as it came.
    if (after.empty())
        out.contents.reset();
    else
        out.contents = after;
    return out;
}

} // namespace ferrovel::CodexConfig
