#include "Transcript.h"

#include "HookFiles.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrovel::Transcript {

std::optional<std::string> latestTitle(std::string_view transcript)
{
    // Title records are rare among many large lines: look for their type's tail first and parse only
    // the lines that hold it, newest first.
    constexpr std::string_view marker = "-title\"";
    std::size_t from = transcript.size();
    while (from > 0) {
        const auto hit = transcript.rfind(marker, from - 1);
        if (hit == std::string_view::npos)
            break;
        const auto lineStart = transcript.rfind('\n', hit);
        const std::size_t begin = lineStart == std::string_view::npos ? 0 : lineStart + 1;
        const auto lineEnd = transcript.find('\n', hit);
        const auto line = transcript.substr(
            begin, (lineEnd == std::string_view::npos ? transcript.size() : lineEnd) - begin);
        from = begin;
        const auto record = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
        if (!record.is_object())
            continue;
        const auto type = record.find("type");
        if (type == record.end() || !type->is_string())
            continue;
        const char* key = *type == "custom-title" ? "customTitle" : *type == "ai-title" ? "aiTitle" : nullptr;
        if (!key)
            continue;
        const auto title = record.find(key);
        if (title != record.end() && title->is_string() && !title->get_ref<const std::string&>().empty())
            return title->get<std::string>();
    }
    return std::nullopt;
}

std::string tailOfFile(const std::string& path, std::size_t maxBytes)
{
    // Read, not mapped: the agent may rewrite the file meanwhile, and a mapping would fault then.
    // The path comes from the payload: a FIFO there must not hold the hook.
    const int fd = HookFiles::openRegular(path, O_RDONLY);
    if (fd < 0)
        return {};
    struct stat st
    {
    };
    std::string bytes;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        const auto size = static_cast<std::size_t>(st.st_size);
        const std::size_t from = size > maxBytes ? size - maxBytes : 0;
        bytes.resize(size - from);
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n
                = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(from + got));
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
    }
    ::close(fd);
    return bytes;
}

namespace {

// The text of a message record: a string, or the text parts of a list of parts.
std::string textOf(const nlohmann::json& content)
{
    if (content.is_string())
        return content.get<std::string>();
    std::string out;
    if (!content.is_array())
        return out;
    for (const auto& part : content)
        if (part.is_object())
            if (const auto text = part.find("text"); text != part.end() && text->is_string())
                out += text->get_ref<const std::string&>();
    return out;
}

} // namespace

std::optional<std::string> latestTitleInFile(const std::string& path, std::size_t maxBytes)
{
    return latestTitle(tailOfFile(path, maxBytes));
}

std::optional<std::string> lastAssistantText(std::string_view transcript)
{
    std::size_t end = transcript.size();
    while (end > 0) {
        const auto newline = end >= 2 ? transcript.rfind('\n', end - 2) : std::string_view::npos;
        const std::size_t begin = newline == std::string_view::npos ? 0 : newline + 1;
        const auto line = transcript.substr(begin, end - begin);
        end = begin;
        const auto record = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
        if (!record.is_object())
            continue;
        const auto type = record.find("type");
        if (type == record.end() || !type->is_string())
            continue;
        // The conversation's own records; anything else (system notes, telemetry) is passed over.
        if (*type == "user" || *type == "tool_result")
            return std::nullopt;
        if (*type != "assistant")
            continue;
        const auto message = record.find("message");
        if (message == record.end() || !message->is_object())
            return std::nullopt;
        for (const char* key : {"parts", "content"})
            if (const auto content = message->find(key); content != message->end())
                return textOf(*content);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> lastAssistantTextInFile(const std::string& path, std::size_t maxBytes)
{
    return lastAssistantText(tailOfFile(path, maxBytes));
}

} // namespace ferrovel::Transcript
