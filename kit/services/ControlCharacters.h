#pragma once

#include <QString>
#include <optional>

namespace platform {
class ParameterSet;
}

// The control characters the service refuses in every text it keeps (C0 but tab, line feed and
// carriage return; DEL; C1). A text holding one is refused as a whole with a message that cannot
// say which character it was, while the character itself shows as an empty box or not at all: so
// the request layer refuses it before sending, naming the character and where it stands.
class ControlCharacters {
public:
    static bool isRefused(char32_t character);
    // The message for the first refused character of any text parameter, or nothing.
    static std::optional<QString> refusalText(const platform::ParameterSet& parameters);
    // The message for the first refused character of text, or nothing: its position counted in
    // characters from 1, and its code point ("第 3 个字符 U+0000").
    static std::optional<QString> refusalText(const QString& text);
};
