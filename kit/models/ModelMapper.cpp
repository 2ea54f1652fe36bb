/*
 * Turns parsed JSON values into the integer and text fields of records, and makes the record
 * readings for every record type. integerValue and textValue each convert one value and return
 * nullopt to keep the field's start value. integerFromDecimalText serves integerValue for JSON
 * strings. objectWithJson and arrayWithJson pass the work to RecordDecoder and are instantiated
 * here once per record type.
 */
#include "kit/models/ModelMapper.h"

#include "kit/models/AppInfoModel.h"
#include "kit/models/CommonModel.h"
#include "kit/models/GroupModel.h"
#include "kit/models/JumpGroupModel.h"
#include "kit/models/JumpModel.h"
#include "kit/models/LaunchModel.h"
#include "kit/models/NoticeGroupModel.h"
#include "kit/models/NoticeModel.h"
#include "kit/models/RecordDecoder.h"
#include "kit/models/TallyModel.h"
#include "platform/foundation/JsonValue.h"

#include <QLocale>
#include <cmath>
#include <limits>

using platform::JsonValue;

namespace {

// Held as qint64 so that range checks on wider values compare without overflow.
constexpr qint64 kMin = std::numeric_limits<qint32>::min();
constexpr qint64 kMax = std::numeric_limits<qint32>::max();

std::optional<qint32> fitting(qint64 value) {
    if (value < kMin || value > kMax) {
        return std::nullopt;
    }
    return static_cast<qint32>(value);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<qint32> ModelMapper::integerFromDecimalText(std::string_view text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) {
        ++i;
    }
    const std::size_t digitsStart = i;
    qint64 magnitude = 0;
    bool tooLarge = false;
    while (i < text.size() && isDigit(text[i])) {
        // Stop growing once past the 32-bit range; the rest is still checked for its form.
        if (!tooLarge) {
            magnitude = magnitude * 10 + (text[i] - '0');
            // The bound is kMax + 1 so that "-2147483648" still parses: its magnitude 2147483648
            // passes here and fitting accepts it after negation, while "2147483648" fails in
            // fitting.
            tooLarge = magnitude > kMax + 1;
        }
        ++i;
    }
    // No digits were read: "", "-" and ".5" end here.
    if (i == digitsStart) {
        return std::nullopt;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        const std::size_t fractionStart = i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
        }
        // A dot needs digits after it: "5." is refused, while "12.75" gives 12.
        if (i == fractionStart) {
            return std::nullopt;
        }
    }
    if (i != text.size() || tooLarge) {
        return std::nullopt;
    }
    return fitting(negative ? -magnitude : magnitude);
}

std::optional<qint32> ModelMapper::integerValue(const JsonValue& value) {
    switch (value.type()) {
    case JsonValue::Type::Int64:
        // An Int64 outside 32 bits gives nullopt, not a wrapped number.
        return fitting(value.toInt64());
    case JsonValue::Type::Double: {
        // Only values whose whole part fits are cut toward zero; the comparison also refuses NaN.
        const double d = value.toDouble();
        // The bounds lie one past each end and are open, so -2147483648.9 is cut to -2147483648
        // and 2147483647.9 to 2147483647.
        if (!(d > static_cast<double>(kMin) - 1.0 && d < static_cast<double>(kMax) + 1.0)) {
            return std::nullopt;
        }
        return static_cast<qint32>(d);
    }
    case JsonValue::Type::Bool:
        return value.toBool() ? 1 : 0;
    case JsonValue::Type::String:
        return integerFromDecimalText(value.stringView());
    default:
        // UInt64 lies above every 32-bit value; null, arrays, objects and missing keys are ignored.
        return std::nullopt;
    }
}

std::optional<QString> ModelMapper::textValue(const JsonValue& value) {
    switch (value.type()) {
    case JsonValue::Type::String: {
        const std::string_view text = value.stringView();
        // The UTF-8 bytes are converted as they are, with no trimming.
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case JsonValue::Type::Int64:
        return QString::number(value.toInt64());
    case JsonValue::Type::UInt64:
        return QString::number(value.toUInt64());
    case JsonValue::Type::Double: {
        // A whole number reads as one however it was written (100000.0, 1e5): "100000", not the
        // "1e+05" of the shortest form.
        const double d = value.toDouble();
        // The bound is 2^63, so the cast to qint64 cannot overflow. 1e5 becomes "100000", while
        // 2.5 falls through to the shortest form "2.5".
        if (std::trunc(d) == d && std::fabs(d) < 9223372036854775808.0) {
            return QString::number(static_cast<qint64>(d));
        }
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case JsonValue::Type::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        // Null, arrays, objects and missing keys give no text.
        return std::nullopt;
    }
}

template <class Model> std::shared_ptr<Model> ModelMapper::objectWithJson(const JsonValue& object) {
    return RecordDecoder::object<Model>(object);
}

template <class Model>
std::optional<QList<std::shared_ptr<Model>>> ModelMapper::arrayWithJson(const JsonValue& array) {
    return RecordDecoder::array<Model>(array);
}

// The readings of every record type, made here once for every reader.
#define TALLY_RECORD_READINGS(Model)                                                                         \
    template std::shared_ptr<Model> ModelMapper::objectWithJson<Model>(const JsonValue&);                    \
    template std::optional<QList<std::shared_ptr<Model>>> ModelMapper::arrayWithJson<Model>(const JsonValue&);
// Explicitly instantiates both readings for each record type, since the templates are defined only
// in this source; a type not listed here has no definition for callers that see only the header.
TALLY_RECORD_READINGS(AppInfoModel)
TALLY_RECORD_READINGS(CommonModel)
TALLY_RECORD_READINGS(GroupModel)
TALLY_RECORD_READINGS(JumpGroupModel)
TALLY_RECORD_READINGS(JumpModel)
TALLY_RECORD_READINGS(LaunchModel)
TALLY_RECORD_READINGS(NoticeGroupModel)
TALLY_RECORD_READINGS(NoticeModel)
TALLY_RECORD_READINGS(TallyModel)
#undef TALLY_RECORD_READINGS
