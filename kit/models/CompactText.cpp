/*
 * Packs a record text into one machine word and unpacks it. The word is 0 for an absent text and
 * kEmpty for the empty text. A text shaped like "yyyy-MM-dd HH:mm:ss" becomes its 14 digits with a
 * tag, and any other text becomes a pointer to a reference-counted Block. The QString constructor
 * and fromUtf8 sort texts by the same checks, so each text has one encoding, and only two blocks
 * can hold equal texts under different bits. Copies share a block and raise its count; release
 * lowers it, deletes the block at zero and leaves the word absent.
 */
#include "kit/models/CompactText.h"

#include <QAtomicInt>
#include <array>

// The largest digit value, 99,999,999,999,999, needs 47 bits, and the two tag bits make 49, so the
// word must be 64 bits wide.
static_assert(sizeof(std::uintptr_t) == 8, "the time's 14 digits need more than 32 bits");

struct CompactText::Block {
    // Starts at 1 for the CompactText that made the block; each copy adds one and each release
    // takes one away.
    QAtomicInt references{1};
    QString text;
};

namespace {

// "yyyy-MM-dd HH:mm:ss": where the digits stand; the other places hold these separators.
constexpr std::size_t kTimeLength = 19;
constexpr std::array<int, 14> kDigitPlaces = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
constexpr std::array<std::pair<int, char>, 5> kSeparators = {
    {{4, '-'}, {7, '-'}, {10, ' '}, {13, ':'}, {16, ':'}}};

// The 14 digits as one number, or nothing when the text has another shape.
template <class Char> std::optional<std::uint64_t> timeDigits(const Char* text, std::size_t length) {
    if (length != kTimeLength) {
        return std::nullopt;
    }
    for (const auto& [place, separator] : kSeparators) {
        if (text[place] != Char(separator)) {
            return std::nullopt;
        }
    }
    std::uint64_t digits = 0;
    for (const int place : kDigitPlaces) {
        const auto c = text[place];
        if (c < Char('0') || c > Char('9')) {
            return std::nullopt;
        }
        // Any digits pass here, not only a real calendar time: "1234-56-78 90:12:34" gives
        // 12345678901234.
        digits = digits * 10 + std::uint64_t(c - Char('0'));
    }
    return digits;
}

} // namespace

CompactText::CompactText(std::optional<QString> text) {
    if (!text) {
        return;
    }
    if (text->isEmpty()) {
        m_bits = kEmpty;
    } else if (const auto digits = timeDigits(reinterpret_cast<const char16_t*>(text->constData()),
                                              std::size_t(text->size()))) {
        // A set low bit marks a time. Block pointers are aligned and kEmpty is 2, so neither of
        // them has that bit set.
        m_bits = (*digits << kTagBits) | kTimeTag;
    } else {
        *this = ofBlock(std::move(*text));
    }
}

bool CompactText::isInline(std::string_view utf8) {
    return utf8.empty() || timeDigits(utf8.data(), utf8.size()).has_value();
}

CompactText CompactText::fromUtf8(std::string_view utf8) {
    CompactText text;
    if (utf8.empty()) {
        text.m_bits = kEmpty;
    } else if (const auto digits = timeDigits(utf8.data(), utf8.size())) {
        text.m_bits = (*digits << kTagBits) | kTimeTag;
    } else {
        text = ofBlock(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    }
    return text;
}

CompactText CompactText::ofBlock(QString text) {
    CompactText compact;
    compact.m_bits = reinterpret_cast<std::uintptr_t>(new Block{1, std::move(text)});
    return compact;
}

CompactText::CompactText(const CompactText& other) noexcept : m_bits(other.m_bits) {
    if (isBlock()) {
        block()->references.ref();
    }
}

CompactText& CompactText::operator=(const CompactText& other) noexcept {
    if (this != &other) {
        // The copy takes its reference before the move releases the old value.
        CompactText copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CompactText& CompactText::operator=(CompactText&& other) noexcept {
    if (this != &other) {
        release();
        m_bits = other.m_bits;
        other.m_bits = 0;
    }
    return *this;
}

void CompactText::release() noexcept {
    // deref returns false once the count reaches zero, so only the last holder frees the block.
    if (isBlock() && !block()->references.deref()) {
        delete block();
    }
    m_bits = 0;
}

std::optional<QString> CompactText::value() const {
    if (m_bits == 0) {
        return std::nullopt;
    }
    if (m_bits == kEmpty) {
        return QStringLiteral("");
    }
    if (isBlock()) {
        return block()->text;
    }
    std::uint64_t digits = m_bits >> kTagBits;
    QString text(qsizetype(kTimeLength), Qt::Uninitialized);
    QChar* out = text.data();
    for (const auto& [place, separator] : kSeparators) {
        out[place] = QLatin1Char(separator);
    }
    // Digits come off the number from the last place backward: for 12345678901234, place 18 gets
    // 4, place 17 gets 3, and so on.
    for (auto place = kDigitPlaces.rbegin(); place != kDigitPlaces.rend(); ++place) {
        out[*place] = QLatin1Char(char('0' + digits % 10));
        digits /= 10;
    }
    return text;
}

bool CompactText::operator==(const CompactText& other) const {
    if (m_bits == other.m_bits) {
        return true;
    }
    // Every way in keeps a time as digits and the empty text as kEmpty, so only two blocks may
    // still hold equal texts.
    return isBlock() && other.isBlock() && block()->text == other.block()->text;
}
