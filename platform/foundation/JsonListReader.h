#pragma once

#include "platform/foundation/JsonDocument.h"
#include "platform/foundation/JsonValue.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>

namespace platform {

// Reads one array of a JSON text, the list an answer carries, without a parsed tree of the whole
// text: a tree takes about three times its text, and a page of codes can run to tens of MB.
//
// The array is the value reached from the root object through `path`, a chain of object keys.
// Its elements are parsed a piece of about `pieceBytes` at a time and handed to the visitor in
// order (pieces are cut between elements; an element larger than a piece is a piece of its own); the rest of
// the text, with that array left empty ("[]"), is parsed on its own as the outline. Every byte of the text
// goes through the parser in one of those parses, so a text that is not JSON is found out as it would be by
// one parse of the whole.
//
// Only the way to the array is followed here; where the text strays from what this reader can
// follow (no object at the root, a key on the path that repeats or is written with escapes, deep
// nesting, broken structure) it gives up with `Unsplit`, and the caller parses the whole text as
// usual. Elements visited before that are to be thrown away.
class JsonListReader {
public:
    enum class Outcome {
        Read,    // the outline is parsed; the elements (if the array was found) were all visited
        NotJson, // a piece or the outline did not parse: the text is not JSON
        Unsplit, // read the whole text instead
    };

    // Which array the path leads to: the value at its end, or the first array met on the way
    // (for a look at an answer whose shape is not known: with {"data", "list"}, "data" itself when
    // it is an array).
    enum class PathEnd { Exact, FirstArray };

    struct Result {
        Outcome outcome = Outcome::Unsplit;
        // Whether the path led to an array, whose elements were then visited.
        bool foundList = false;
        // Where the array lies in the text: the offsets of its '[' and of its ']' (when found).
        std::size_t listOpen = 0;
        std::size_t listClose = 0;
        // The text with the array emptied (the whole text when there was no array); set on Read.
        std::shared_ptr<const JsonDocument> outline;
    };

    // Large enough that a parse costs far more than setting it up, small enough to stay in cache;
    // the parser's buffers, which take about 14 times the largest piece, stay small beside the
    // records of a large page.
    static constexpr std::size_t defaultPieceBytes = 16 * 1024;

    template <class F>
    static Result read(std::string_view text, std::span<const std::string_view> path, F&& visit,
                       std::size_t pieceBytes = defaultPieceBytes, PathEnd end = PathEnd::Exact) {
        return readWith(
            text, path,
            [](void* context, const JsonValue& element) {
                (*static_cast<std::remove_reference_t<F>*>(context))(element);
            },
            &visit, pieceBytes, end);
    }

    // The outline alone (the elements are parsed, not visited), with the first array on the path.
    static Result outline(std::string_view text, std::span<const std::string_view> path);

private:
    using ElementVisitor = void (*)(void*, const JsonValue&);
    static Result readWith(std::string_view text, std::span<const std::string_view> path,
                           ElementVisitor visitor, void* context, std::size_t pieceBytes, PathEnd end);
};

} // namespace platform
