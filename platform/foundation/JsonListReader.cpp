#include "platform/foundation/JsonListReader.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace platform {
namespace {

// Nesting deeper than this is left to the whole parse (whose own limit is 1024), so that a text the
// parser refuses for its depth is never read in pieces that each pass.
constexpr int kDeepest = 1000;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Follows the structure of the text just far enough to find the array on the path and the ends of
// its elements. It checks no more than that: what the pieces and the outline hold is checked by the
// parser.
class ListSplitter {
public:
    ListSplitter(std::string_view text, std::span<const std::string_view> path,
                 void (*visitor)(void*, const JsonValue&), void* context, std::size_t pieceBytes,
                 bool firstArrayOnPath)
        : m_text(text), m_path(path), m_visitor(visitor), m_context(context),
          m_pieceBytes(std::max<std::size_t>(pieceBytes, 1)), m_firstArrayOnPath(firstArrayOnPath) {}

    JsonListReader::Result run() {
        JsonListReader::Result result;
        if (!blanks() || m_text[m_at] != '{' || !object(1, 0)) {
            result.outcome = m_notJson ? JsonListReader::Outcome::NotJson : JsonListReader::Outcome::Unsplit;
            return result;
        }
        if (blanks()) {
            return result; // something after the root: the whole parse says what
        }
        auto outline = std::make_shared<JsonDocument>();
        if (m_listOpen == std::string_view::npos) {
            outline->assign({m_text});
        } else {
            outline->assign({m_text.substr(0, m_listOpen + 1), m_text.substr(m_listClose)});
            result.foundList = true;
            result.listOpen = m_listOpen;
            result.listClose = m_listClose;
        }
        result.outcome =
            outline->isValid() ? JsonListReader::Outcome::Read : JsonListReader::Outcome::NotJson;
        result.outline = std::move(outline);
        return result;
    }

private:
    // Moves past blanks; false at the end of the text.
    bool blanks() {
        while (m_at < m_text.size() && isBlank(m_text[m_at])) {
            ++m_at;
        }
        return m_at < m_text.size();
    }

    bool giveUp() { return false; }

    bool notJson() {
        m_notJson = true;
        return false;
    }

    // At a quote: moves past the closing quote.
    bool string() {
        const std::size_t start = m_at + 1;
        std::size_t i = start;
        for (;;) {
            const void* quote = std::memchr(m_text.data() + i, '"', m_text.size() - i);
            if (!quote) {
                return giveUp();
            }
            i = static_cast<std::size_t>(static_cast<const char*>(quote) - m_text.data());
            // An odd run of backslashes before it escapes the quote.
            std::size_t backslashes = 0;
            while (i - backslashes > start && m_text[i - backslashes - 1] == '\\') {
                ++backslashes;
            }
            if (backslashes % 2 == 0) {
                m_at = i + 1;
                return true;
            }
            ++i;
        }
    }

    // At an object or array: moves past its end.
    bool container(int depth) {
        int level = 0;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == '"') {
                if (!string()) {
                    return false;
                }
                continue;
            }
            if (c == '{' || c == '[') {
                if (depth + ++level > kDeepest) {
                    return giveUp();
                }
            } else if (c == '}' || c == ']') {
                if (--level == 0) {
                    ++m_at;
                    return true;
                }
            }
            ++m_at;
        }
        return giveUp();
    }

    // At the start of a value: moves past it.
    bool value(int depth) {
        const char c = m_text[m_at];
        if (c == '"') {
            return string();
        }
        if (c == '{' || c == '[') {
            return container(depth);
        }
        const std::size_t start = m_at;
        while (m_at < m_text.size()) {
            const char d = m_text[m_at];
            if (isBlank(d) || d == ',' || d == '}' || d == ']' || d == ':') {
                break;
            }
            ++m_at;
        }
        return m_at > start || giveUp();
    }

    // At an object's '{' at `depth`, whose keys are looked up on the path from pathIndex on.
    bool object(int depth, std::size_t pathIndex) {
        ++m_at;
        if (!blanks()) {
            return giveUp();
        }
        if (m_text[m_at] == '}') {
            ++m_at;
            return true;
        }
        const bool onPath = pathIndex < m_path.size();
        bool keySeen = false;
        for (;;) {
            if (m_text[m_at] != '"') {
                return giveUp();
            }
            const std::size_t keyStart = m_at + 1;
            if (!string()) {
                return false;
            }
            const std::string_view key = m_text.substr(keyStart, m_at - 1 - keyStart);
            if (!blanks() || m_text[m_at] != ':') {
                return giveUp();
            }
            ++m_at;
            if (!blanks()) {
                return giveUp();
            }
            bool followed = false;
            if (onPath) {
                // An escaped key may spell the path's key; a repeated one counts by its last
                // occurrence. Both are left to the whole parse.
                if (key.find('\\') != std::string_view::npos) {
                    return giveUp();
                }
                if (key == m_path[pathIndex]) {
                    if (keySeen) {
                        return giveUp();
                    }
                    keySeen = true;
                    const bool last = pathIndex + 1 == m_path.size();
                    const char c = m_text[m_at];
                    if ((last || m_firstArrayOnPath) && c == '[') {
                        if (!list(depth + 1)) {
                            return false;
                        }
                        followed = true;
                    } else if (!last && c == '{') {
                        if (!object(depth + 1, pathIndex + 1)) {
                            return false;
                        }
                        followed = true;
                    }
                }
            }
            if (!followed && !value(depth + 1)) {
                return false;
            }
            if (!blanks()) {
                return giveUp();
            }
            if (m_text[m_at] == ',') {
                ++m_at;
                if (!blanks()) {
                    return giveUp();
                }
                continue;
            }
            if (m_text[m_at] == '}') {
                ++m_at;
                return true;
            }
            return giveUp();
        }
    }

    // From the first element at m_at, whole elements up to about a piece's size; m_at ends after
    // the last of them.
    bool exactPiece(int depth, std::size_t start) {
        m_at = start;
        for (;;) {
            if (!value(depth + 1)) {
                return false;
            }
            const std::size_t end = m_at;
            if (!blanks()) {
                return giveUp();
            }
            if (m_text[m_at] != ',' || end - start >= m_pieceBytes) {
                m_at = end;
                return true;
            }
            ++m_at;
            if (!blanks()) {
                return giveUp();
            }
        }
    }

    // A piece is parsed inside as many arrays as the list lies deep in the text, so that its
    // elements meet the parser's depth limit as they would in a parse of the whole.
    bool parsePiece(std::size_t start, std::size_t end, int depth) {
        const std::string opens(static_cast<std::size_t>(depth), '[');
        const std::string closes(static_cast<std::size_t>(depth), ']');
        m_piece.assign({opens, m_text.substr(start, end - start), closes});
        return m_piece.isValid();
    }

    void visitPiece(int depth) {
        JsonValue list = m_piece.root();
        for (int level = 1; level < depth; ++level) {
            JsonValue inner;
            list.forEachElement([&inner](const JsonValue& element) { inner = element; });
            list = inner;
        }
        list.forEachElement([this](const JsonValue& element) { m_visitor(m_context, element); });
    }

    // At the array's '['.
    bool list(int depth) {
        m_listOpen = m_at;
        ++m_at;
        if (!blanks()) {
            return giveUp();
        }
        while (m_text[m_at] != ']') {
            const std::size_t start = m_at;
            // Objects in a row are split where one ends and the next begins ("},{"), found without
            // following the text. Such a place can also lie inside a text or a nested array; the
            // piece then does not parse, and is split again by following the text.
            bool guessed = false;
            // The search stays within one more piece, so a list without such places (objects
            // written with blanks between them) costs no search through the rest of the text for
            // every piece.
            if (m_text[start] == '{' && m_text.size() - start > 2 * m_pieceBytes) {
                const std::size_t from = start + m_pieceBytes;
                const std::size_t cut = m_text.substr(from, m_pieceBytes).find("},{");
                if (cut != std::string_view::npos) {
                    m_at = from + cut + 1;
                    guessed = true;
                }
            }
            if (!guessed && !exactPiece(depth, start)) {
                return false;
            }
            if (!parsePiece(start, m_at, depth)) {
                if (!guessed) {
                    return notJson();
                }
                if (!exactPiece(depth, start)) {
                    return false;
                }
                if (!parsePiece(start, m_at, depth)) {
                    return notJson();
                }
            }
            visitPiece(depth);
            if (!blanks()) {
                return giveUp();
            }
            if (m_text[m_at] == ',') {
                ++m_at;
                if (!blanks() || m_text[m_at] == ']') {
                    return giveUp(); // a comma must be followed by an element
                }
            } else if (m_text[m_at] != ']') {
                return giveUp();
            }
        }
        m_listClose = m_at;
        ++m_at;
        return true;
    }

    std::string_view m_text;
    std::span<const std::string_view> m_path;
    void (*m_visitor)(void*, const JsonValue&);
    void* m_context;
    std::size_t m_pieceBytes;
    bool m_firstArrayOnPath;
    std::size_t m_at = 0;
    std::size_t m_listOpen = std::string_view::npos;
    std::size_t m_listClose = std::string_view::npos;
    bool m_notJson = false;
    JsonDocument m_piece;
};

} // namespace

JsonListReader::Result JsonListReader::readWith(std::string_view text, std::span<const std::string_view> path,
                                                ElementVisitor visitor, void* context, std::size_t pieceBytes,
                                                PathEnd end) {
    return ListSplitter(text, path, visitor, context, pieceBytes, end == PathEnd::FirstArray).run();
}

JsonListReader::Result JsonListReader::outline(std::string_view text,
                                               std::span<const std::string_view> path) {
    const auto ignore = [](void*, const JsonValue&) {};
    return ListSplitter(text, path, ignore, nullptr, defaultPieceBytes, true).run();
}

} // namespace platform
