#pragma once

#include <QString>
#include <optional>

namespace platform {

// The general pasteboard: the system clipboard's text. Main thread only.
//
// Tests keep it in memory (setInMemoryForTesting), so they never depend on which program owns
// the desktop's clipboard or whether there is one.
class UIPasteboard {
public:
    static UIPasteboard& generalPasteboard();

    // The text on the pasteboard, or nothing when it holds no text (an image, or nothing at all).
    // An empty text that was put there is an empty text.
    std::optional<QString> string() const;
    // Replaces the pasteboard's contents with the text, exactly as given.
    void setString(const QString& text);

    // Test-only seam: true keeps the pasteboard in memory, empty at first; false goes back to the
    // system clipboard.
    static void setInMemoryForTesting(bool inMemory);

private:
    UIPasteboard() = default;

    bool m_inMemory = false;
    std::optional<QString> m_memory;
};

} // namespace platform
