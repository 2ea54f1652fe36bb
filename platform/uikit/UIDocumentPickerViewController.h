#pragma once

#include "platform/uikit/UIDocumentPickerDelegate.h"

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace platform {

class UIViewController;

// The document picker in export mode. On a desktop it is a save dialog over the window that
// suggests the file's own name in the user's documents folder; it only chooses the place and
// reports it, and the delegate puts the file there (so that it can tell the user how that went).
// It reports exactly once: the chosen place, or a cancel.
class UIDocumentPickerViewController : public QObject {
    Q_OBJECT
public:
    enum class Mode { ExportToService };

    UIDocumentPickerViewController(const QUrl& url, Mode mode, QObject* parent = nullptr);
    ~UIDocumentPickerViewController() override;

    QUrl url() const { return m_url; }
    Mode mode() const { return m_mode; }
    // Not owned; it must outlive the picker or clear itself.
    void setDelegate(UIDocumentPickerDelegate* delegate) { m_delegate = delegate; }

    // Where the dialog starts: the documents folder joined with the file's name.
    QString suggestedPath() const;
    // Shows the dialog, modal to the presenter's window; its buttons take the navigation bar's
    // appearance tint of this moment.
    void presentFrom(UIViewController* presenter);
    // The dialog while it is shown (tests and screenshots).
    QFileDialog* dialog() const { return m_dialog; }

    // Test-only seam: instead of a dialog, the chooser gets the suggested path and answers the
    // chosen path, or nothing for a cancel. It is asked on a later turn of the event loop, as a
    // dialog would answer. An empty function restores the dialog.
    using Chooser = std::function<std::optional<QString>(const QString& suggestedPath)>;
    static void setChooserForTesting(Chooser chooser);

    // The size the save dialog opens at where the screen has room for it.
    static constexpr QSize desktopSize{720, 480};

private:
    void report(const std::optional<QString>& path);
    static void centreOver(QWidget* dialog, const QWidget* window);

    QUrl m_url;
    Mode m_mode;
    UIDocumentPickerDelegate* m_delegate = nullptr;
    QPointer<QFileDialog> m_dialog;
    bool m_reported = false;
};

} // namespace platform
