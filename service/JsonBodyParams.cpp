/*
 * Reads a JSON request body into RequestParams by streaming parse events through ParamsReader,
 * which keeps one stack entry per open object or array. Only text members of the outermost object
 * become parameters. A handler that returns false ends the parse, and read then keeps nothing.
 */
#include "service/JsonBodyParams.h"

#include <nlohmann/json.hpp>
#include <set>
#include <vector>

namespace tally::service {
namespace {

using Json = nlohmann::json;

class ParamsReader : public nlohmann::json_sax<Json> {
public:
    RequestParams params;
    std::string repeatedKey;
    bool topIsObject = false;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool string(string_t& text) override {
        // Depth 1 inside an object means a direct member of the outer object: {"a":"x"} sets a to
        // x, while {"o":{"a":"x"}} sets nothing.
        if (m_keys.size() == 1 && m_inObject.back()) {
            params.set(m_lastKey, std::move(text));
        }
        return value();
    }
    bool start_object(std::size_t) override {
        // The check comes before the push, so at most maxDepth levels are ever open at once.
        if (m_inObject.size() == JsonBodyParams::maxDepth) {
            return false; // stops the parse: nothing we read lies this deep
        }
        // True only when the first value opened is an object; an object inside a top-level array
        // never sets it.
        topIsObject = topIsObject || m_inObject.empty();
        m_inObject.push_back(true);
        m_keys.emplace_back();
        return true;
    }
    bool key(string_t& key) override {
        // Keys are checked per object: the same key in two separate objects passes, the same key
        // twice in one object stops the parse.
        if (!m_keys.back().insert(key).second) {
            repeatedKey = key;
            return false; // stops the parse
        }
        m_lastKey = key;
        return true;
    }
    bool end_object() override {
        m_inObject.pop_back();
        m_keys.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        if (m_inObject.size() == JsonBodyParams::maxDepth) {
            return false;
        }
        m_inObject.push_back(false);
        m_keys.emplace_back();
        return true;
    }
    // An array's entry also carries an empty key set, so closing it pops the same two stacks.
    bool end_array() override { return end_object(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    static bool value() { return true; }

    // One entry per open object or array, the outermost first: its kind and, for an object, the
    // keys seen so far in it.
    std::vector<bool> m_inObject;
    std::vector<std::set<std::string>> m_keys;
    std::string m_lastKey;
};

} // namespace

JsonBodyParams JsonBodyParams::read(std::string_view body) {
    ParamsReader reader;
    JsonBodyParams result;
    // The last argument asks for a strict parse: text after the value fails it, as does any
    // handler returning false.
    const bool parsed = Json::sax_parse(body, &reader, Json::input_format_t::json, true);
    if (parsed && reader.topIsObject) {
        result.params = std::move(reader.params);
    } else {
        // Every refusal lands here, and repeatedKey stays empty unless the parse stopped at a
        // repeated key.
        result.repeatedKey = std::move(reader.repeatedKey);
    }
    return result;
}

} // namespace tally::service
