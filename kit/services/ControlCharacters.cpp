/*
 * Finds the first control character the service refuses and words a message with its position and
 * code point. A parameter set is checked text by text, stopping at the first refusal.
 */
#include "kit/services/ControlCharacters.h"

#include "platform/foundation/ParameterSet.h"

#include <QStringView>

bool ControlCharacters::isRefused(char32_t character) {
    if (character < 0x20) {
        return character != '\t' && character != '\n' && character != '\r';
    }
    return character == 0x7F || (character >= 0x80 && character <= 0x9F);
}

std::optional<QString> ControlCharacters::refusalText(const platform::ParameterSet& parameters) {
    for (const QString& text : parameters.texts()) {
        if (std::optional<QString> refusal = refusalText(text)) {
            return refusal;
        }
    }
    return std::nullopt;
}

std::optional<QString> ControlCharacters::refusalText(const QString& text) {
    qsizetype position = 0;
    // Positions count code points, so a surrogate pair is one character: for an emoji followed by
    // U+0001, the message names position 2.
    for (const char32_t character : QStringView(text).toUcs4()) {
        ++position;
        if (isRefused(character)) {
            const QString code = QStringLiteral("%1").arg(uint(character), 4, 16, QLatin1Char('0')).toUpper();
            return QStringLiteral("内容含有无效字符：第 %1 个字符 U+%2（控制字符），请删除后再保存")
                .arg(position)
                .arg(code);
        }
    }
    return std::nullopt;
}
