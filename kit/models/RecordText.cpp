/*
 * Turns UTF-8 into stored text; empty input stays present, not null.
 */
#include "kit/models/RecordText.h"

QString RecordText::fromUtf8(std::string_view utf8) {
    if (utf8.empty()) {
        return QStringLiteral("");
    }
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
