#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

// A record's text in 8 bytes, for the texts of a code that a page mostly leaves empty, shares among
// its codes, or fills with a time: absent, empty, a time in the fixed wire format
// ("yyyy-MM-dd HH:mm:ss") kept as its 14 digits, or any other text in a block that copies share. A
// QString takes 24 bytes in the record, and a time one allocation more; a page of 100,000 codes with
// ten such texts each keeps about 20 MB less.
//
// The getters see exactly the text that was stored: a time is written back with the digits it was
// read with, and only a text of that exact shape is kept as one.
class CompactText {
public:
    CompactText() = default;
    explicit CompactText(std::optional<QString> text);
    // A present text given as UTF-8 (an empty text is present, not absent).
    static CompactText fromUtf8(std::string_view utf8);

    CompactText(const CompactText& other) noexcept;
    CompactText(CompactText&& other) noexcept : m_bits(other.m_bits) { other.m_bits = 0; }
    CompactText& operator=(const CompactText& other) noexcept;
    CompactText& operator=(CompactText&& other) noexcept;
    ~CompactText() { release(); }

    std::optional<QString> value() const;
    bool isAbsent() const { return m_bits == 0; }
    // Whether fromUtf8 keeps this text within the 8 bytes (the empty text, a time): such texts cost
    // nothing to make and need no sharing.
    static bool isInline(std::string_view utf8);
    // Equal as the getters see them.
    bool operator==(const CompactText& other) const;

private:
    struct Block;
    // 0: absent; kEmpty: the empty text; low bit set: a time's digits above the tag bits; else a
    // Block pointer (aligned, so its low bits are clear).
    static constexpr std::uintptr_t kEmpty = 2;
    static constexpr std::uintptr_t kTimeTag = 1;
    static constexpr int kTagBits = 2;

    bool isBlock() const { return m_bits != 0 && m_bits != kEmpty && !(m_bits & kTimeTag); }
    Block* block() const { return reinterpret_cast<Block*>(m_bits); }
    void release() noexcept;
    static CompactText ofBlock(QString text);

    std::uintptr_t m_bits = 0;
};
