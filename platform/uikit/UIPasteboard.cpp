/*
 * Reads and writes plain text on the app's general pasteboard, which is one shared instance. Calls
 * go either to the system clipboard from QGuiApplication or, after setInMemoryForTesting(true), to
 * an optional string held in memory. The test switch works on the shared instance and empties the
 * memory each time it is flipped.
 */
#include "platform/uikit/UIPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

UIPasteboard& UIPasteboard::generalPasteboard() {
    static UIPasteboard shared;
    return shared;
}

std::optional<QString> UIPasteboard::string() const {
    if (m_inMemory) {
        // It may be nullopt: in memory, "no text" means nothing has been set since the switch.
        return m_memory;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Without a clipboard or its data the result is nullopt, the same as a clipboard holding an
    // image.
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasText()) {
        return std::nullopt;
    }
    return data->text();
}

void UIPasteboard::setString(const QString& text) {
    if (m_inMemory) {
        m_memory = text;
        return;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        // Mime data, not setText: the clipboard then holds exactly this text, empty included.
        auto* data = new QMimeData;
        data->setText(text);
        // The clipboard takes ownership of the mime data, so it is not deleted here.
        clipboard->setMimeData(data);
    }
}

void UIPasteboard::setInMemoryForTesting(bool inMemory) {
    UIPasteboard& shared = generalPasteboard();
    shared.m_inMemory = inMemory;
    // Cleared on every switch, so each test starts with an empty pasteboard.
    shared.m_memory.reset();
}

} // namespace platform
