/*
 * Each check either walks the characters itself or hands a fixed pattern to one helper that
 * compiles a fresh Unicode-aware regular expression on every call. No state is kept between calls.
 */
#include "kit/services/TextPatterns.h"

#include <QRegularExpression>

namespace {

bool matchesWhole(const QString& pattern, const QString& text) {
    // The pattern must cover the whole text, as a predicate match does; \d takes any decimal digit.
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                                QRegularExpression::UseUnicodePropertiesOption);
    return re.match(text).hasMatch();
}

} // namespace

namespace TextPatterns {

bool isAllNum(const QString& text) {
    for (const QChar c : text) {
        // Compares UTF-16 code units with the ASCII range, so digits of other scripts fail: "12a"
        // returns false at 'a'.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

bool isValidateEmail(const QString& text) {
    return matchesWhole(QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}"), text);
}

bool isValidateUrlAddress(const QString& text) {
    return matchesWhole(
        QStringLiteral(
            "((http[s]{0,1}|ftp)://[a-zA-Z0-9\\.\\-]+\\.([a-zA-Z]{2,4})(:\\d+)?(/"
            "[a-zA-Z0-9\\.\\-~!@#$%^&*+?:_/=<>]*)?)"
            "|(www.[a-zA-Z0-9\\.\\-]+\\.([a-zA-Z]{2,4})(:\\d+)?(/[a-zA-Z0-9\\.\\-~!@#$%^&*+?:_/=<>]*)?)"),
        text);
}

} // namespace TextPatterns
