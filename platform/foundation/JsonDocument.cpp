#include "platform/foundation/JsonDocument.h"

#include <simdjson.h>

namespace platform {
namespace {

// The parser's scratch buffers are reused by every parse on the same thread; the tree itself goes
// into each document's own storage, so documents stay independent of the parser.
simdjson::dom::parser& threadParser() {
    thread_local simdjson::dom::parser parser;
    return parser;
}

} // namespace

struct JsonDocument::Storage {
    simdjson::padded_string bytes;
    simdjson::dom::document tree;
    simdjson::dom::element root;
    simdjson::error_code error = simdjson::EMPTY;
};

JsonDocument::JsonDocument() : d(std::make_unique<Storage>()) {}
JsonDocument::~JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;

JsonDocument JsonDocument::parse(const QByteArray& bytes) {
    return parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

JsonDocument JsonDocument::parse(std::string_view bytes) {
    JsonDocument document;
    Storage& s = *document.d;
    s.bytes = simdjson::padded_string(bytes);
    const auto result = threadParser().parse_into_document(
        s.tree, reinterpret_cast<const uint8_t*>(s.bytes.data()), s.bytes.size(), false);
    s.error = result.get(s.root);
    return document;
}

std::shared_ptr<const JsonDocument> JsonDocument::parseShared(const QByteArray& bytes) {
    return std::make_shared<const JsonDocument>(parse(bytes));
}

bool JsonDocument::isValid() const {
    return d && d->error == simdjson::SUCCESS;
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
