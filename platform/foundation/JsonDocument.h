#pragma once

#include "platform/foundation/JsonValue.h"

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <memory>
#include <string_view>

namespace platform {

// A parsed JSON text. The document keeps the bytes and the parsed tree, so its values stay valid
// for as long as the document lives (also after a move). Parsing never throws: a text that is not
// JSON gives an invalid document whose root is missing.
class JsonDocument {
public:
    // Bytes the reader may look at behind the last byte of the text. A QByteArray with this much
    // room behind its data (as the HTTP client hands answers over) is read where it lies, shared
    // rather than copied; any other text is copied into a padded buffer first.
    static constexpr qsizetype padding = 64;

    JsonDocument();
    ~JsonDocument();
    JsonDocument(JsonDocument&&) noexcept;
    JsonDocument& operator=(JsonDocument&&) noexcept;
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    static JsonDocument parse(const QByteArray& bytes);
    static JsonDocument parse(std::string_view bytes);
    static JsonDocument parse(const char* text) { return parse(std::string_view(text)); }
    // Same, ready to be shared by several readers of one answer.
    static std::shared_ptr<const JsonDocument> parseShared(const QByteArray& bytes);
    // Parses the text made of `parts` in their order into this document, in place of what it held
    // (values read from it before are no longer valid). Its buffers are reused, so a reader that
    // parses many small texts one after another allocates for the first only.
    void assign(std::initializer_list<std::string_view> parts);

    bool isValid() const;
    // Whether the text held nothing but JSON's blanks (space, tab, line feed, carriage return):
    // no value at all, which is something else than a broken text.
    bool isBlank() const;
    // The parser's reason when the text is not JSON; empty for a valid document.
    QString errorString() const;
    JsonValue root() const;

    struct Storage;

private:
    std::unique_ptr<Storage> d;
};

} // namespace platform
