/*
 * Builds scripts of clip names from batches and reads clip names back into words. plan gives a
 * lone call with a platform a chime and its sentence clip; otherwise merged groups the batch by
 * outcome into one clip per group, behind a chime and, where needed, the opener. parts reads a
 * name back either from the fixed table or by splitting it at dashes into verb, kind and platform,
 * and transcript and clipText build on parts.
 */
#include "core/AnnouncementBuilder.h"

#include "core/DecimalText.h"

#include <array>
#include <utility>

namespace ferrovel::AnnouncementBuilder {

namespace {

// Maps the kind token of a clip name to its spoken words; allClipNames lists sentence clips only
// for these keys.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kindWords {{
    {"build", "build"},
    {"test", "test run"},
    {"command", "command"},
}};

// parts checks this table before splitting a name, so these names never reach the dash parser.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> fixedText {{
    {"open-attention", "Attention please."},
    {"merge-cancelled-2", "Two services are cancelled."},
    {"merge-cancelled-3", "Three services are cancelled."},
    {"merge-cancelled-many", "Several services are cancelled."},
    {"merge-departed-2", "Two services have departed."},
    {"merge-departed-3", "Three services have departed."},
    {"merge-departed-many", "Several services have departed."},
    {"merge-desk", "Several passengers are requested at the desk."},
}};

constexpr std::array<std::string_view, 9> numberWords {
    "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

constexpr std::string_view openAttention = "open-attention";
constexpr std::array<Outcome, 3> outcomeOrder {Outcome::departed, Outcome::cancelled, Outcome::wait};

template<std::size_t N>
std::optional<std::string_view> lookUp(
    const std::array<std::pair<std::string_view, std::string_view>, N>& table, std::string_view key)
{
    for (const auto& [k, v] : table) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

// Anything unreadable, zero, negative or above nine gives nothing: "7" gives "seven", "10"
// nothing.
std::optional<std::string_view> numberWord(std::string_view piece)
{
    const std::optional<std::int64_t> n = readDecimalInt64(piece);
    if (!n || *n < 1 || *n > 9)
        return std::nullopt;
    return numberWords[static_cast<std::size_t>(*n - 1)];
}

// Empty pieces are dropped, so "a--b" and "-a-b-" both give {"a", "b"}, and the piece counts in
// parts treat doubled or edge dashes like single ones.
std::vector<std::string_view> splitAtDashes(std::string_view name)
{
    std::vector<std::string_view> pieces;
    while (!name.empty()) {
        const std::size_t dash = name.find('-');
        const std::string_view piece = name.substr(0, dash);
        if (!piece.empty())
            pieces.push_back(piece);
        if (dash == std::string_view::npos)
            break;
        name.remove_prefix(dash + 1);
    }
    return pieces;
}

std::vector<TranscriptPart> sentence(std::string before, std::string_view number, std::string_view after)
{
    return {{std::move(before), false}, {std::string(number), true}, {std::string(after), false}};
}

} // namespace

std::optional<std::string> sentenceClip(const Candidate& candidate)
{
    // The platform range matches the number words, so a clip made here reads back through parts
    // whenever its kind token is in kindWords.
    if (!candidate.platform || *candidate.platform < 1 || *candidate.platform > 9)
        return std::nullopt;
    const std::string n = std::to_string(*candidate.platform);
    const std::string kind(rawValue(candidate.commandKind));
    switch (candidate.outcome) {
    case Outcome::wait:
        return "agent-" + n;
    case Outcome::cancelled:
        return "cancelled-" + kind + "-" + n;
    case Outcome::departed:
        // A wait is told as an agent call whatever isAgent says; a departed agent is named by its
        // platform alone ("departed-agent-4"), while a departed command also carries its kind
        // token.
        return candidate.isAgent ? "departed-agent-" + n : "departed-" + kind + "-" + n;
    }
    return std::nullopt;
}

std::string mergeClip(Outcome outcome, std::int64_t count)
{
    if (outcome == Outcome::wait)
        return "merge-desk";
    // Every count other than 2 and 3, including 1, shares the "many" clip.
    const std::string size = count == 2 ? "2" : count == 3 ? "3" : "many";
    return (outcome == Outcome::departed ? "merge-departed-" : "merge-cancelled-") + size;
}

std::vector<std::string> merged(const std::vector<Candidate>& batch)
{
    if (batch.empty())
        return {};
    std::vector<std::string> body;
    bool firstIsSentence = false;
    for (Outcome outcome : outcomeOrder) {
        std::vector<const Candidate*> group;
        for (const Candidate& c : batch) {
            if (c.outcome == outcome)
                group.push_back(&c);
        }
        if (group.empty())
            continue;
        // Only a group of one whose call has a sentence clip is told by that sentence; larger
        // groups, or a lone call without a platform, get the group clip.
        std::optional<std::string> single = group.size() == 1 ? sentenceClip(*group.front()) : std::nullopt;
        // Only the first group emitted decides this: a sentence clip there stands in for the
        // opener, while a group clip first gets "open-attention" in front of it.
        if (body.empty())
            firstIsSentence = single.has_value();
        body.push_back(
            single ? std::move(*single) : mergeClip(outcome, static_cast<std::int64_t>(group.size())));
    }

    bool attention = false;
    for (const Candidate& c : batch)
        attention = attention || c.outcome != Outcome::departed;

    // Example: an agent departed on platform 2 plus two waits give chime-2, departed-agent-2,
    // merge-desk.
    std::vector<std::string> script {std::string(attention ? chimeAttention : chimeInfo)};
    if (!firstIsSentence)
        script.emplace_back(openAttention);
    script.insert(script.end(), std::make_move_iterator(body.begin()), std::make_move_iterator(body.end()));
    return script;
}

std::vector<std::string> plan(const std::vector<Candidate>& batch)
{
    // A lone call without a platform falls through to merged, which tells it with its group clip
    // behind the opener.
    if (batch.size() == 1) {
        if (std::optional<std::string> clip = sentenceClip(batch.front())) {
            const bool departed = batch.front().outcome == Outcome::departed;
            return {std::string(departed ? chimeInfo : chimeAttention), std::move(*clip)};
        }
    }
    return merged(batch);
}

std::optional<std::vector<TranscriptPart>> parts(std::string_view clip)
{
    if (std::optional<std::string_view> text = lookUp(fixedText, clip))
        return std::vector<TranscriptPart> {{std::string(*text), false}};

    const std::vector<std::string_view> pieces = splitAtDashes(clip);
    // "agent-n" is the only two-piece shape; a bad number there ends the parse instead of trying
    // the three-piece shapes.
    if (pieces.size() == 2 && pieces[0] == "agent") {
        if (std::optional<std::string_view> w = numberWord(pieces[1]))
            return sentence("Would the passenger for agent ", *w, " please come to the desk.");
        return std::nullopt;
    }
    if (pieces.size() != 3)
        return std::nullopt;
    if (pieces[0] == "departed" && pieces[1] == "agent") {
        if (std::optional<std::string_view> w = numberWord(pieces[2]))
            return sentence("Attention please. Agent ", *w, " has departed.");
        return std::nullopt;
    }
    const std::optional<std::string_view> kind = lookUp(kindWords, pieces[1]);
    const std::optional<std::string_view> w = numberWord(pieces[2]);
    if (!kind || !w)
        return std::nullopt;
    const std::string k(*kind);
    // For example, "cancelled-test-3" reads "We regret to announce that the test run on platform
    // three is cancelled."
    if (pieces[0] == "departed")
        return sentence("Attention please. The " + k + " on platform ", *w, " has departed.");
    if (pieces[0] == "cancelled")
        return sentence("We regret to announce that the " + k + " on platform ", *w, " is cancelled.");
    return std::nullopt;
}

std::vector<TranscriptPart> transcript(const std::vector<std::string>& script)
{
    std::vector<TranscriptPart> out;
    for (const std::string& clip : script) {
        std::optional<std::vector<TranscriptPart>> words = parts(clip);
        // Clips without words add nothing, and only clips after the first worded one get a leading
        // space, so skipped clips never leave a double space.
        if (!words || words->empty())
            continue;
        if (!out.empty())
            words->front().text.insert(0, 1, ' ');
        out.insert(out.end(), std::make_move_iterator(words->begin()), std::make_move_iterator(words->end()));
    }
    return out;
}

// 3 + 9 + 9 + 2 * 3 * 9 + 2 * 3 + 1 = 82 names; the counts 2, 3 and 4 cover the three group sizes
// mergeClip tells apart.
std::vector<std::string> allClipNames()
{
    std::vector<std::string> names {
        std::string(chimeInfo), std::string(chimeAttention), std::string(openAttention)};
    auto perPlatform = [&names](const std::string& prefix) {
        for (int n = 1; n <= 9; ++n)
            names.push_back(prefix + std::to_string(n));
    };
    perPlatform("agent-");
    perPlatform("departed-agent-");
    for (std::string_view verb : {"departed-", "cancelled-"}) {
        for (const auto& [kind, word] : kindWords)
            perPlatform(std::string(verb) + std::string(kind) + "-");
    }
    for (Outcome outcome : {Outcome::departed, Outcome::cancelled}) {
        for (std::int64_t count : {2, 3, 4})
            names.push_back(mergeClip(outcome, count));
    }
    names.push_back(mergeClip(Outcome::wait, 2));
    return names;
}

std::optional<std::string> clipText(std::string_view clip)
{
    if (std::optional<std::vector<TranscriptPart>> words = parts(clip))
        return plainText(*words);
    return std::nullopt;
}

} // namespace ferrovel::AnnouncementBuilder
