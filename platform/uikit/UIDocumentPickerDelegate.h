#pragma once

#include <QList>
#include <QUrl>

namespace platform {

class UIDocumentPickerViewController;

// Told once how a document picker ended: a place was chosen, or the user cancelled.
class UIDocumentPickerDelegate {
public:
    virtual ~UIDocumentPickerDelegate() = default;
    virtual void didPickDocumentsAtURLs(UIDocumentPickerViewController* controller,
                                        const QList<QUrl>& urls) = 0;
    virtual void documentPickerWasCancelled(UIDocumentPickerViewController* controller) = 0;
};

} // namespace platform
