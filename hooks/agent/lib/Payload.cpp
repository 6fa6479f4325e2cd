#include "Payload.h"

#include <string>
#include <vector>

namespace ferrovel::Payload {

namespace {

using nlohmann::json;

// Builds a document from SAX events, without recursion, up to maxDepth levels of containers; deeper
// values are read past and stand as null. `failed` tells that the input ended in an error; whatever was
// complete by then is kept.
class BoundedBuilder
{
public:
    json root;
    bool failed = false;

    bool null() { return add(nullptr); }
    bool boolean(bool v) { return add(v); }
    bool number_integer(json::number_integer_t v) { return add(v); }
    bool number_unsigned(json::number_unsigned_t v) { return add(v); }
    bool number_float(json::number_float_t v, const std::string&) { return add(v); }
    bool string(std::string& v) { return add(std::move(v)); }
    bool binary(json::binary_t&) { return true; }
    bool start_object(std::size_t) { return open(json::object()); }
    bool key(std::string& k)
    {
        if (skipped == 0)
            pendingKey = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&)
    {
        failed = true;
        return false;
    }

private:
    // Containers on the path from the root to the value being read. Pointers stay valid: a container
    // only grows while it is the innermost one.
    std::vector<json*> path;
    std::string pendingKey;
    // How deep the parser is below the last container that was built; its values are not kept.
    std::size_t skipped = 0;

    json* place(json&& value)
    {
        if (skipped > 0)
            return nullptr;
        if (path.empty()) {
            root = std::move(value);
            return &root;
        }
        json& parent = *path.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        json& slot = parent[pendingKey];
        slot = std::move(value);
        return &slot;
    }
    bool add(json&& value)
    {
        place(std::move(value));
        return true;
    }
    bool open(json&& container)
    {
        if (skipped > 0 || path.size() >= maxDepth) {
            // The container too deep stands as null in its parent; what it holds is read past.
            if (skipped == 0)
                place(json());
            ++skipped;
            return true;
        }
        path.push_back(place(std::move(container)));
        return true;
    }
    bool close()
    {
        if (skipped > 0)
            --skipped;
        else if (!path.empty())
            path.pop_back();
        return true;
    }
};

} // namespace

nlohmann::json parse(std::string_view bytes, bool truncated)
{
    BoundedBuilder builder;
    json::sax_parse(bytes.begin(), bytes.end(), &builder, nlohmann::detail::input_format_t::json, true);
    if (builder.failed && !truncated)
        return json();
    return std::move(builder.root);
}

} // namespace ferrovel::Payload
