#include "platform/foundation/JsonDocument.h"

#include <algorithm>
#include <cstring>
#include <simdjson.h>

namespace platform {
namespace {

// The parser's scratch buffers are reused by every parse on the same thread; the tree itself goes
// into each document's own storage, so documents stay independent of the parser.
simdjson::dom::parser& threadParser() {
    thread_local simdjson::dom::parser parser;
    return parser;
}

static_assert(JsonDocument::padding >= static_cast<qsizetype>(simdjson::SIMDJSON_PADDING));

} // namespace

struct JsonDocument::Storage {
    // The bytes of the text: a padded copy (the buffer may be longer when reused; `length` counts),
    // or, when `shared` holds the caller's bytes, nothing.
    simdjson::padded_string bytes;
    QByteArray shared;
    std::size_t length = 0;
    simdjson::dom::document tree;
    simdjson::dom::element root;
    simdjson::error_code error = simdjson::EMPTY;
};

namespace {

bool hasPadding(const QByteArray& bytes) {
    QByteArray shared = bytes; // data_ptr() is only offered on a non-const array; this does not copy
    return !shared.isEmpty() && shared.data_ptr().freeSpaceAtEnd() >= JsonDocument::padding;
}

} // namespace

JsonDocument::JsonDocument() : d(std::make_unique<Storage>()) {}
JsonDocument::~JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;

JsonDocument JsonDocument::parse(const QByteArray& bytes) {
    if (!hasPadding(bytes)) {
        return parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    // Read where it lies: a large answer is not copied once more.
    JsonDocument document;
    Storage& s = *document.d;
    s.shared = bytes;
    s.length = static_cast<std::size_t>(bytes.size());
    const auto result = threadParser().parse_into_document(
        s.tree, reinterpret_cast<const uint8_t*>(s.shared.constData()), s.length, false);
    s.error = result.get(s.root);
    return document;
}

JsonDocument JsonDocument::parse(std::string_view bytes) {
    JsonDocument document;
    Storage& s = *document.d;
    s.bytes = simdjson::padded_string(bytes);
    s.length = bytes.size();
    if (!s.bytes.data()) {
        s.error = simdjson::MEMALLOC;
        return document;
    }
    const auto result = threadParser().parse_into_document(
        s.tree, reinterpret_cast<const uint8_t*>(s.bytes.data()), s.length, false);
    s.error = result.get(s.root);
    return document;
}

void JsonDocument::assign(std::initializer_list<std::string_view> parts) {
    std::size_t length = 0;
    for (const std::string_view part : parts) {
        length += part.size();
    }
    if (!d) { // moved from
        d = std::make_unique<Storage>();
    }
    Storage& s = *d;
    s.shared = QByteArray();
    if (s.bytes.size() < length || !s.bytes.data()) {
        // Grown with room to spare, so that pieces of about one size settle on one buffer.
        s.bytes = simdjson::padded_string(std::max<std::size_t>(length + length / 2, 4096));
    }
    s.length = length;
    s.root = simdjson::dom::element();
    if (!s.bytes.data()) {
        s.error = simdjson::MEMALLOC;
        return;
    }
    char* out = s.bytes.data();
    for (const std::string_view part : parts) {
        if (!part.empty()) {
            std::memcpy(out, part.data(), part.size());
            out += part.size();
        }
    }
    const auto result = threadParser().parse_into_document(
        s.tree, reinterpret_cast<const uint8_t*>(s.bytes.data()), s.length, false);
    s.error = result.get(s.root);
}

std::shared_ptr<const JsonDocument> JsonDocument::parseShared(const QByteArray& bytes) {
    return std::make_shared<const JsonDocument>(parse(bytes));
}

bool JsonDocument::isValid() const {
    return d && d->error == simdjson::SUCCESS;
}

bool JsonDocument::isBlank() const {
    if (!d) {
        return true;
    }
    const char* text = d->bytes.data();
    if (!text) {
        return d->length == 0;
    }
    for (std::size_t i = 0; i < d->length; ++i) {
        const char c = text[i];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            return false;
        }
    }
    return true;
}

QString JsonDocument::errorString() const {
    if (!d || isValid()) {
        return {};
    }
    return QString::fromUtf8(simdjson::error_message(d->error));
}

JsonValue JsonDocument::root() const {
    if (!isValid()) {
        return {};
    }
    return JsonValue::wrap(&d->root);
}

} // namespace platform
