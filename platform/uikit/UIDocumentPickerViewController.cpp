#include "platform/uikit/UIDocumentPickerViewController.h"

#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIViewController.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>
#include <QStandardPaths>
#include <algorithm>

namespace platform {

namespace {
UIDocumentPickerViewController::Chooser& documentPickerChooser() {
    static UIDocumentPickerViewController::Chooser chooser;
    return chooser;
}
} // namespace

UIDocumentPickerViewController::UIDocumentPickerViewController(const QUrl& url, Mode mode, QObject* parent)
    : QObject(parent), m_url(url), m_mode(mode) {}

UIDocumentPickerViewController::~UIDocumentPickerViewController() {
    // A dialog still open goes with its picker, and tells no one.
    m_reported = true;
    delete m_dialog.data();
}

void UIDocumentPickerViewController::setChooserForTesting(Chooser chooser) {
    documentPickerChooser() = std::move(chooser);
}

QString UIDocumentPickerViewController::suggestedPath() const {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    return QDir(folder).filePath(QFileInfo(m_url.toLocalFile()).fileName());
}

void UIDocumentPickerViewController::presentFrom(UIViewController* presenter) {
    if (m_dialog || m_reported) {
        return;
    }
    if (documentPickerChooser()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                report(documentPickerChooser() ? documentPickerChooser()(suggestedPath()) : std::nullopt);
            },
            Qt::QueuedConnection);
        return;
    }
    QWidget* window = presenter && presenter->view() ? presenter->view()->window() : nullptr;
    m_dialog = new QFileDialog(window, QStringLiteral("导出"), suggestedPath());
    m_dialog->setObjectName(QStringLiteral("documentPicker"));
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The same dialog everywhere, and one that tests can drive.
    m_dialog->setOption(QFileDialog::DontUseNativeDialog);
    m_dialog->setAcceptMode(QFileDialog::AcceptSave);
    m_dialog->setFileMode(QFileDialog::AnyFile);
    m_dialog->setNameFilter(QStringLiteral("Excel 工作簿 (*.xlsx)"));
    m_dialog->setDefaultSuffix(QStringLiteral("xlsx"));
    m_dialog->setWindowModality(Qt::WindowModal);
    // The tint colours the dialog's buttons, as it colours a bar's buttons.
    if (auto* buttons = m_dialog->findChild<QDialogButtonBox*>()) {
        QPalette palette = buttons->palette();
        palette.setColor(QPalette::ButtonText, UINavigationBar::appearance().tintColor.color());
        buttons->setPalette(palette);
    }
    connect(m_dialog, &QFileDialog::accepted, this, [this] {
        const QStringList files = m_dialog ? m_dialog->selectedFiles() : QStringList();
        report(files.isEmpty() ? std::nullopt : std::optional<QString>(files.first()));
    });
    connect(m_dialog, &QFileDialog::rejected, this, [this] { report(std::nullopt); });
    if (window) {
        centreOver(m_dialog, window);
    }
    m_dialog->open();
}

void UIDocumentPickerViewController::centreOver(QWidget* dialog, const QWidget* window) {
    // Placed before it is shown, so neither Qt nor a window manager moves it elsewhere. A file
    // dialog needs a desktop size to show folders and names whole, wider than the phone-sized
    // window: it gets that size where the screen has room, with its middle on the window's middle,
    // and stays on the window's screen all the same.
    dialog->ensurePolished();
    QSize size = dialog->size().expandedTo(dialog->sizeHint()).expandedTo(desktopSize);
    QRect available = window->screen() ? window->screen()->availableGeometry() : QRect();
    if (available.isValid()) {
        size = size.boundedTo(available.size()).expandedTo(dialog->minimumSizeHint());
    }
    QRect place(QPoint(0, 0), size);
    place.moveCenter(window->geometry().center());
    if (available.isValid()) {
        place.moveLeft(std::clamp(place.left(), available.left(),
                                  std::max(available.left(), available.right() - place.width() + 1)));
        place.moveTop(std::clamp(place.top(), available.top(),
                                 std::max(available.top(), available.bottom() - place.height() + 1)));
    }
    dialog->setGeometry(place);
}

void UIDocumentPickerViewController::report(const std::optional<QString>& path) {
    if (m_reported) {
        return;
    }
    m_reported = true;
    if (!m_delegate) {
        return;
    }
    if (path && !path->isEmpty()) {
        m_delegate->didPickDocumentsAtURLs(this, {QUrl::fromLocalFile(*path)});
    } else {
        m_delegate->documentPickerWasCancelled(this);
    }
}

} // namespace platform
