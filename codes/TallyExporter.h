#pragma once

#include "codes/TallyWorkbook.h"
#include "codes/TallyWorkbookFeed.h"
#include "platform/uikit/UIDocumentPickerDelegate.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class QThread;
class TallyModel;
namespace platform {
class UIViewController;
}

// Hands codes out of the app, for the code list, its selection and the generation screen:
//  - exportExcel writes the codes into an .xlsx workbook in a fresh private folder and offers it
//    in a save dialog; the file goes to the chosen place, and the folder is removed whatever the
//    outcome;
//  - copyTally puts the codes on the pasteboard, one per line.
// The caller shows its confirmation and waiting text first ("正在导出...", "正在复制...").
//
// The workbook is written on a thread of its own while the overlay stays live: this object
// prepares the rows a few chunks ahead on the main thread and the writer thread takes them in
// order. Each export is one object, a child of the exporting screen; a screen that goes away
// takes its export with it (the writer is stopped and the folder removed).
class TallyExporter : public QObject, public platform::UIDocumentPickerDelegate {
    Q_OBJECT
public:
    using TallyList = QList<std::shared_ptr<TallyModel>>;

    // Whose codes: the code list (or its selection), or the last generation. It decides the
    // columns and how an empty list is refused.
    enum class Source { List, Generation };

    static constexpr const char* exportFailedText = "导出失败";
    static constexpr const char* copyFailedText = "复制失败";
    static constexpr const char* copiedText = "已复制到粘贴板";

    // Writes and offers the workbook. Returns the running export (tests wait for finished()),
    // or nullptr when it was refused at once (an empty list, no screen): then the error overlay
    // says "导出失败" and nothing is written.
    static TallyExporter* exportExcel(platform::UIViewController* presenter, const TallyList& codes,
                                      Source source);
    // Puts the codes on the pasteboard and says so. The generation refuses an empty list with
    // "复制失败"; the list's callers refuse it themselves.
    static void copyTally(const TallyList& codes, Source source);
    // Each code followed by a newline, in order. A record without a code adds nothing.
    static QString pasteboardText(const TallyList& codes);
    // "澜枢授权码管理记录-<yyyyMMddHHmmss>.xlsx"
    static QString fileName();

    ~TallyExporter() override;

    // The workbook in the private folder (empty before it was made).
    const QString& filePath() const { return m_filePath; }
    // The private folder (empty when it could not be made).
    QString folderPath() const;

signals:
    // The export ended: the file is in the chosen place (true), or it failed or was cancelled.
    void finished(bool exported);

protected:
    void didPickDocumentsAtURLs(platform::UIDocumentPickerViewController* controller,
                                const QList<QUrl>& urls) override;
    void documentPickerWasCancelled(platform::UIDocumentPickerViewController* controller) override;

private:
    TallyExporter(platform::UIViewController* presenter, const TallyList& codes, Source source);
    void start();
    // Main thread: prepares rows while the feed has room.
    void produce();
    // Writer thread.
    void writeWorkbook();
    // Main thread, once the writer is done.
    void written(bool complete, const QString& error);
    void savePanelFilePath(const QString& path);
    // Puts the workbook at the chosen path; the error text when it could not.
    QString placeFile(const QString& destination) const;
    void finish(bool exported, const QString& error = QString());
    void stopWriter();

    QPointer<platform::UIViewController> m_presenter;
    TallyList m_codes;
    Source m_source;
    qsizetype m_nextRow = 0;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_filePath;
    std::unique_ptr<TallyWorkbook> m_workbook;
    TallyWorkbookFeed m_feed;
    QThread* m_writer = nullptr;
    bool m_finished = false;
};
