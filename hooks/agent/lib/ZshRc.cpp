/*
 * Adds, refreshes and removes a marked block in a zsh or fish startup file that sources the hook
 * file when it is readable. findBlock() scans line by line for a begin marker and its end marker,
 * noting any lines inside that isOurLine() does not recognise. withBlock() and withoutBlock()
 * build the new text from the pieces around the blocks. The begin line carries a flag that records
 * whether setup created the file or added a missing final newline, so an uninstall can undo
 * exactly that.
 */
#include "ZshRc.h"

#include "ShellQuote.h"

#include <string_view>

namespace ferrovel::ZshRc {

namespace {

constexpr std::string_view newlineAdded = " (newline added)";
constexpr std::string_view fileCreated = " (file created)";

constexpr std::string_view comment
    = "# Added by Ferrovel's setup script; its --uninstall takes it out again.";

// The lead of the source line, up to the quoted path.
std::string_view sourceLead(Syntax syntax)
{
    // Each syntax's source line starts with this fixed lead, which isOurLine() matches before
    // reading the quoted path.
    return syntax == Syntax::fish ? "test -r " : "[[ -r ";
}

std::string sourceLine(const std::string& hookFile, Syntax syntax)
{
    if (syntax == Syntax::fish) {
        const std::string q = ShellQuote::quoteFish(hookFile);
        return std::string(sourceLead(syntax)) + q + "; and builtin source " + q;
    }
    const std::string q = ShellQuote::quote(hookFile);
    return std::string(sourceLead(syntax)) + q + " ]] && builtin source " + q;
}

// Everything after the begin line; the callers write the begin line themselves, since its flag
// depends on the file.
std::string body(const std::string& hookFile, Syntax syntax)
{
    return std::string(comment) + "\n" + sourceLine(hookFile, syntax) + "\n" + endMarker + "\n";
}

// A line of the block's body that the setup wrote: the comment, or the source line for any hook file.
bool isOurLine(std::string_view line, Syntax syntax)
{
    if (line == comment)
        return true;
    if (!line.starts_with(sourceLead(syntax)))
        return false;
    std::size_t pos = sourceLead(syntax).size();
    const auto hookFile
        = syntax == Syntax::fish ? ShellQuote::unquoteFish(line, pos) : ShellQuote::unquote(line, pos);
    // The path is read back and the line is rendered again from it; only an identical line is
    // ours, so an edited one counts as foreign.
    return hookFile && line == sourceLine(*hookFile, syntax);
}

struct Block
{
    std::size_t begin = 0; // start of the begin line
    std::size_t end = 0; // just past the end line (and its newline)
    std::string flag; // what the begin line records
    bool foreignLines = false; // lines between the markers that the setup did not write
};

// The first block at or after `from`; nothing when there is none. `broken` is set when a begin line has
// no end line after it.
std::optional<Block> findBlock(std::string_view rc, std::size_t from, Syntax syntax, bool& broken)
{
    std::size_t pos = from;
    while (pos <= rc.size()) {
        const auto lineEnd = rc.find('\n', pos);
        const auto line = rc.substr(pos, (lineEnd == std::string_view::npos ? rc.size() : lineEnd) - pos);
        // The begin marker only has to start the line, and the rest of the line is its flag; the
        // end marker must match the whole line.
        if (line.starts_with(beginMarker)) {
            Block block;
            block.begin = pos;
            block.flag = std::string(line.substr(std::string_view(beginMarker).size()));
            std::size_t p = lineEnd == std::string_view::npos ? rc.size() : lineEnd + 1;
            // Reads the lines after the begin line up to the end line; if the text runs out first,
            // the block is broken.
            while (p < rc.size()) {
                const auto e = rc.find('\n', p);
                const auto l = rc.substr(p, (e == std::string_view::npos ? rc.size() : e) - p);
                if (l == endMarker) {
                    block.end = e == std::string_view::npos ? rc.size() : e + 1;
                    return block;
                }
                block.foreignLines = block.foreignLines || !isOurLine(l, syntax);
                p = e == std::string_view::npos ? rc.size() : e + 1;
            }
            broken = true;
            return std::nullopt;
        }
        if (lineEnd == std::string_view::npos)
            break;
        pos = lineEnd + 1;
    }
    return std::nullopt;
}

const char* brokenMessage = "it has a Ferrovel begin line without its end line; remove that block by hand";

} // namespace

Edit withBlock(const std::optional<std::string>& rc, const std::string& hookFile, Syntax syntax)
{
    Edit out;
    if (!rc) {
        out.contents = std::string(beginMarker) + std::string(fileCreated) + "\n" + body(hookFile, syntax);
        out.changed = true;
        return out;
    }
    bool broken = false;
    const auto first = findBlock(*rc, 0, syntax, broken);
    if (broken) {
        out.error = brokenMessage;
        return out;
    }
    if (!first) {
        std::string text = *rc;
        std::string flag;
        // A last line without a newline gets one before the block, and the flag records this so
        // withoutBlock() can take it away again.
        if (!text.empty() && text.back() != '\n') {
            text += '\n';
            flag = newlineAdded;
        }
        out.contents = text + beginMarker + flag + "\n" + body(hookFile, syntax);
        out.changed = true;
        return out;
    }
    // Replace the first block in place and drop any copies after it.
    std::string text
        = rc->substr(0, first->begin) + beginMarker + first->flag + "\n" + body(hookFile, syntax);
    out.foreignLines = first->foreignLines;
    // Later blocks are cut out and the text between them is kept; a broken block anywhere refuses
    // the whole edit.
    std::size_t rest = first->end;
    while (true) {
        const auto next = findBlock(*rc, rest, syntax, broken);
        if (broken) {
            out.error = brokenMessage;
            return out;
        }
        if (!next)
            break;
        text += rc->substr(rest, next->begin - rest);
        out.foreignLines = out.foreignLines || next->foreignLines;
        rest = next->end;
    }
    text += rc->substr(rest);
    // Rewriting a block that is already up to date gives back the same text, so nothing is
    // reported as changed.
    out.changed = text != *rc;
    out.contents = std::move(text);
    return out;
}

Edit withoutBlock(const std::optional<std::string>& rc, Syntax syntax)
{
    Edit out;
    // The original text stays as the contents, so a refused edit leaves the file as it was.
    out.contents = rc;
    if (!rc)
        return out;
    std::string text;
    std::size_t rest = 0;
    bool created = false;
    bool broken = false;
    while (const auto block = findBlock(*rc, rest, syntax, broken)) {
        std::string before = rc->substr(rest, block->begin - rest);
        // Only a block at the very end of the file can have had a newline added just before it, so
        // only then is that newline dropped.
        if (block->flag == newlineAdded && block->end == rc->size() && !before.empty()
            && before.back() == '\n')
            before.pop_back();
        text += before;
        created = created || block->flag == fileCreated;
        out.foreignLines = out.foreignLines || block->foreignLines;
        rest = block->end;
    }
    if (broken) {
        out.error = brokenMessage;
        return out;
    }
    text += rc->substr(rest);
    out.changed = text != *rc;
    // When a block flagged as file-created leaves an empty file, the contents become absent so
    // that the file itself goes.
    if (out.changed && created && text.empty())
        out.contents = std::nullopt;
    else
        out.contents = std::move(text);
    return out;
}

} // namespace ferrovel::ZshRc
