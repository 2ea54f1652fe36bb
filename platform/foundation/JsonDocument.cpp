#include "platform/foundation/JsonDocument.h"

#include <cstring>
#include <mutex>
#include <simdjson.h>

namespace platform {
namespace {

// The parser's scratch buffers are reused by every parse on the same thread; the tree itself goes
// into each document's own storage, so documents stay independent of the parser.
simdjson::dom::parser& threadParser() {
    thread_local simdjson::dom::parser parser;
    return parser;
}

// Storage larger than this is never kept for reuse, so one huge answer does not stay resident.
constexpr std::size_t kLargestSpare = 128u * 1024u * 1024u;

} // namespace

struct JsonDocument::Storage {
    // The bytes of the text (the buffer may be longer when reused; `length` counts).
    simdjson::padded_string bytes;
    std::size_t length = 0;
    simdjson::dom::document tree;
    simdjson::dom::element root;
    simdjson::error_code error = simdjson::EMPTY;
};

namespace {

// The storage of the last document that went away. Answers of one screen come again and again at
// about the same size (a page of codes); reusing the buffers spares faulting in fresh pages for
// the copy and the tree on every parse.
std::mutex spareMutex;
std::unique_ptr<JsonDocument::Storage> spare;

std::unique_ptr<JsonDocument::Storage> takeSpare(std::size_t length) {
    std::lock_guard lock(spareMutex);
    if (spare && spare->bytes.size() >= length) {
        return std::move(spare);
    }
    return nullptr;
}

void keepSpare(std::unique_ptr<JsonDocument::Storage> storage) {
    if (!storage || storage->bytes.size() > kLargestSpare) {
        return;
    }
    std::lock_guard lock(spareMutex);
    spare = std::move(storage);
}

} // namespace

JsonDocument::JsonDocument() : d(std::make_unique<Storage>()) {}
JsonDocument::~JsonDocument() {
    keepSpare(std::move(d));
}
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&& other) noexcept {
    if (this != &other) {
        keepSpare(std::move(d));
        d = std::move(other.d);
    }
    return *this;
}

JsonDocument JsonDocument::parse(const QByteArray& bytes) {
    return parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

JsonDocument JsonDocument::parse(std::string_view bytes) {
    JsonDocument document;
    if (auto reused = takeSpare(bytes.size())) {
        document.d = std::move(reused);
        if (!bytes.empty()) {
            std::memcpy(document.d->bytes.data(), bytes.data(), bytes.size());
        }
    } else {
        document.d->bytes = simdjson::padded_string(bytes);
    }
    Storage& s = *document.d;
    s.length = bytes.size();
    s.root = simdjson::dom::element();
    if (!s.bytes.data()) {
        s.error = simdjson::MEMALLOC;
        return document;
    }
    const auto result = threadParser().parse_into_document(
        s.tree, reinterpret_cast<const uint8_t*>(s.bytes.data()), s.length, false);
    s.error = result.get(s.root);
    return document;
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
