/*
 * Writes a list of codes into a workbook in a private temporary folder, lets the user choose where
 * to put it, and copies it there. start makes the folder and the workbook, fills the bounded feed
 * on the main thread and starts a writer thread; each chunk the writer pops queues another
 * produce, which tops the feed up again, so only a few chunks of rows are ever held at once. When
 * the writer is done it queues written, which joins the thread and shows the document picker; its
 * delegate methods place the file or give up, and finish runs once to clean up, emit finished and
 * delete the exporter. m_feed is the only state both threads touch while the writer runs.
 */
#include "codes/TallyExporter.h"

#include "kit/models/TallyModel.h"
#include "kit/screenservices/Widgets.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIDocumentPickerViewController.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIViewController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

using namespace platform;

namespace {
// Rows prepared ahead of the writer: a few chunks, so memory stays flat for any list.
constexpr std::size_t exporterChunkRows = 1024;
// With 1024 rows per chunk, at most 4096 prepared rows wait in the feed at any time.
constexpr std::size_t exporterChunksAhead = 4;
// Size of each read and write when placeFile copies the workbook.
constexpr qint64 exporterCopyBlock = 256 * 1024;
} // namespace

// Refuses an empty list or a missing screen before anything is created: it logs which one, shows
// the failure and returns nullptr. Otherwise the exporter lives until finish deletes it.
TallyExporter* TallyExporter::exportExcel(UIViewController* presenter, const TallyList& codes,
                                          Source source) {
    if (codes.isEmpty() || !presenter) {
        Log::write(QStringLiteral("Error: 导出失败: %1")
                       .arg(codes.isEmpty() ? QStringLiteral("no codes") : QStringLiteral("no screen")));
        StatusOverlay::showErrorWithStatus(QString::fromUtf8(exportFailedText));
        return nullptr;
    }
    auto* exporter = new TallyExporter(presenter, codes, source);
    exporter->start();
    return exporter;
}

// Only the Generation source refuses an empty list; a List source with no codes puts an empty text
// on the pasteboard and still reports success.
void TallyExporter::copyTally(const TallyList& codes, Source source) {
    if (source == Source::Generation && codes.isEmpty()) {
        StatusOverlay::showErrorWithStatus(QString::fromUtf8(copyFailedText));
        return;
    }
    UIPasteboard::generalPasteboard().setString(pasteboardText(codes));
    StatusOverlay::showSuccessWithStatus(QString::fromUtf8(copiedText));
}

// One line per code that has text, each ending in a newline; null codes and codes without text are
// skipped. For example, "A", a null code and "B" give "A\nB\n".
QString TallyExporter::pasteboardText(const TallyList& codes) {
    QString text;
    for (const auto& code : codes) {
        if (code && code->tally()) {
            text += *code->tally();
            text += QLatin1Char('\n');
        }
    }
    return text;
}

QString TallyExporter::fileName() {
    return QStringLiteral("澜枢授权码管理记录-%1.xlsx").arg(Widgets::shareIntance().getCurrentDate3());
}

// The presenter is also the parent, so the exporter is deleted with it if the export is still
// running then.
TallyExporter::TallyExporter(UIViewController* presenter, const TallyList& codes, Source source)
    : QObject(presenter), m_presenter(presenter), m_codes(codes), m_source(source),
      m_feed(exporterChunksAhead) {}

TallyExporter::~TallyExporter() {
    // The writer must be gone before the workbook and the folder go.
    stopWriter();
}

// Empty when no folder was made or it could not be created.
QString TallyExporter::folderPath() const {
    return m_folder && m_folder->isValid() ? m_folder->path() : QString();
}

// The feed is stopped first so that the writer's loop ends at its next pop; only then can wait
// return. After the first call m_writer is null, and a repeat only stops the feed again.
void TallyExporter::stopWriter() {
    m_feed.stop();
    if (m_writer) {
        m_writer->wait();
        delete m_writer;
        m_writer = nullptr;
    }
}

void TallyExporter::start() {
    // A fresh folder of our own for every export, never a fixed name in the shared temporary
    // directory: nobody can plant a link there, and two running apps never touch each other's
    // files.
    m_folder = std::make_unique<QTemporaryDir>(
        QDir(QDir::tempPath()).filePath(QStringLiteral("TallyPhone-export-XXXXXX")));
    // A failure here ends the export on the next turn, as a failed write would, so the caller
    // always gets the running export first.
    const auto failSoon = [this](const QString& error) {
        QMetaObject::invokeMethod(
            this, [this, error] { finish(false, error); }, Qt::QueuedConnection);
    };
    if (!m_folder->isValid()) {
        failSoon(QStringLiteral("no private folder: %1").arg(m_folder->errorString()));
        return;
    }
    // The folder is limited to its owner before the workbook is written into it; if that fails,
    // nothing is written.
    if (!QFile::setPermissions(m_folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        failSoon(QStringLiteral("private folder keeps other readers"));
        return;
    }
    m_filePath = QDir(m_folder->path()).filePath(fileName());
    m_workbook = std::make_unique<TallyWorkbook>(
        m_filePath, Widgets::shareIntance().getCurrentDate4(),
        m_source == Source::List ? TallyWorkbook::Columns::List : TallyWorkbook::Columns::Generation,
        m_folder->path());
    // The first chunks are queued before the writer starts, so its first pop finds rows waiting.
    produce();
    m_writer = QThread::create([this] { writeWorkbook(); });
    m_writer->setObjectName(QStringLiteral("TallyWorkbookWriter"));
    m_writer->start();
}

// Runs on the main thread at start and once after each chunk the writer pops. With 5000 codes, the
// first call pushes four chunks (4096 rows) and stops on a full feed; a later call pushes the last
// 904 rows and finishes the feed.
void TallyExporter::produce() {
    while (m_nextRow < m_codes.size() && m_feed.hasRoom()) {
        TallyWorkbookFeed::Chunk chunk;
        const qsizetype end = std::min(m_codes.size(), m_nextRow + qsizetype(exporterChunkRows));
        chunk.reserve(std::size_t(end - m_nextRow));
        for (; m_nextRow < end; ++m_nextRow) {
            const auto& code = m_codes.at(m_nextRow);
            // A null code still gets a row, built from an empty record, so the workbook keeps one
            // row per list entry.
            chunk.push_back(code ? TallyWorkbook::rowOf(*code) : TallyWorkbook::rowOf(TallyModel()));
        }
        m_feed.push(std::move(chunk));
    }
    // After clearing, m_nextRow is past the empty list, so produce calls still queued in the event
    // loop push nothing and do not finish the feed a second time.
    if (m_nextRow == m_codes.size()) {
        m_feed.finish();
        // The rows are all on their way; the list itself is no longer needed.
        m_codes.clear();
    }
}

// Runs on the writer thread. If begin fails the loop is skipped and the workbook is closed at
// once; if a row fails, the rest of that chunk and all later chunks are skipped.
void TallyExporter::writeWorkbook() {
    bool ok = m_workbook->begin();
    while (ok) {
        std::optional<TallyWorkbookFeed::Chunk> chunk = m_feed.pop();
        if (!chunk) {
            break;
        }
        QMetaObject::invokeMethod(
            this, [this] { produce(); }, Qt::QueuedConnection);
        for (const TallyWorkbook::Row& row : *chunk) {
            if (!m_workbook->addRow(row)) {
                ok = false;
                break;
            }
        }
    }
    // This check comes before the writer's own stop below, so a failed row is still reported
    // through written instead of being taken for the owner's stop.
    if (m_feed.isStopped()) {
        return; // the owner gave up; it closes what is left
    }
    if (!ok) {
        m_feed.stop();
    }
    // The export is complete only if every row was added and close also succeeded; the error text
    // is read here on the writer thread and handed over by value.
    const bool complete = m_workbook->close() && ok;
    const QString error = m_workbook->errorText();
    QMetaObject::invokeMethod(
        this, [this, complete, error] { written(complete, error); }, Qt::QueuedConnection);
}

// Runs on the main thread once the writer has queued it, so stopWriter only joins a thread that
// has finished its work.
void TallyExporter::written(bool complete, const QString& error) {
    stopWriter();
    if (!complete) {
        finish(false, error);
        return;
    }
    if (!m_presenter) {
        finish(false, QStringLiteral("the exporting screen is gone"));
        return;
    }
    StatusOverlay::dismiss();
    savePanelFilePath(m_filePath);
}

// The red tint is set back to white in both delegate methods.
void TallyExporter::savePanelFilePath(const QString& path) {
    // The picker's buttons take the bar tint of the moment it is made.
    UINavigationBar::appearance().tintColor = UIColor::redColor();
    auto* picker = new UIDocumentPickerViewController(
        QUrl::fromLocalFile(path), UIDocumentPickerViewController::Mode::ExportToService, this);
    picker->setDelegate(this);
    picker->presentFrom(m_presenter);
}

void TallyExporter::didPickDocumentsAtURLs(UIDocumentPickerViewController* controller,
                                           const QList<QUrl>& urls) {
    Q_UNUSED(controller);
    UINavigationBar::appearance().tintColor = UIColor::whiteColor();
    // Only the first URL counts; an empty list gives an empty destination, which placeFile
    // refuses.
    const QString destination = urls.isEmpty() ? QString() : urls.first().toLocalFile();
    const QString error = placeFile(destination);
    if (!error.isEmpty()) {
        finish(false, error);
        return;
    }
    const QFileInfo placed(destination);
    Log::write(QStringLiteral("fileName : %1").arg(placed.fileName()));
    // A desktop has no file app: the text names the folder the file went to.
    StatusOverlay::showSuccessWithStatus(
        QStringLiteral("导出成功，前往【%1】查看").arg(QDir::toNativeSeparators(placed.absolutePath())));
    finish(true);
}

void TallyExporter::documentPickerWasCancelled(UIDocumentPickerViewController* controller) {
    Q_UNUSED(controller);
    UINavigationBar::appearance().tintColor = UIColor::whiteColor();
    finish(false);
}

// Returns an empty text on success, and otherwise the reason, which finish logs.
QString TallyExporter::placeFile(const QString& destination) const {
    if (destination.isEmpty()) {
        return QStringLiteral("no place chosen");
    }
    // The private folder is removed next: a file put there would be lost.
    const QString folder = QFileInfo(m_folder->path()).canonicalFilePath();
    // Canonical paths resolve links on both sides, so a place reached through a link into the
    // private folder is also caught.
    const QString chosenFolder = QFileInfo(QFileInfo(destination).absolutePath()).canonicalFilePath();
    // The added '/' keeps a sibling such as ".../TallyPhone-export-abc123x" from counting as
    // inside ".../TallyPhone-export-abc123".
    if (!chosenFolder.isEmpty() &&
        (chosenFolder == folder || chosenFolder.startsWith(folder + QLatin1Char('/')))) {
        return QStringLiteral("the chosen place is the export's own folder");
    }
    QFile source(m_filePath);
    if (!source.open(QIODevice::ReadOnly)) {
        return QStringLiteral("cannot read the workbook: %1").arg(source.errorString());
    }
    // Written beside the target and renamed over it at the end, so the chosen place holds the
    // whole workbook or stays as it was.
    QSaveFile target(destination);
    if (!target.open(QIODevice::WriteOnly)) {
        return QStringLiteral("cannot write %1: %2").arg(destination, target.errorString());
    }
    // Reads up to 256 KiB at a time; an empty read with an error, or a short write, cancels the
    // target so the chosen place is left as it was.
    QByteArray block;
    while (!source.atEnd()) {
        block = source.read(exporterCopyBlock);
        if (block.isEmpty() && source.error() != QFileDevice::NoError) {
            target.cancelWriting();
            return QStringLiteral("cannot read the workbook: %1").arg(source.errorString());
        }
        if (target.write(block) != block.size()) {
            target.cancelWriting();
            return QStringLiteral("cannot write %1: %2").arg(destination, target.errorString());
        }
    }
    // Catches a read error that ended the loop without going through the empty-read branch.
    if (source.error() != QFileDevice::NoError) {
        target.cancelWriting();
        return QStringLiteral("cannot read the workbook: %1").arg(source.errorString());
    }
    if (!target.commit()) {
        return QStringLiteral("cannot write %1: %2").arg(destination, target.errorString());
    }
    return QString();
}

// Can be reached from a queued start failure, from written and from either picker method; the
// guard makes it run only once. A cancel without an error shows nothing here. The writer is
// stopped before the workbook is released and the folder removed, and the exporter deletes itself
// after emitting finished.
void TallyExporter::finish(bool exported, const QString& error) {
    if (m_finished) {
        return;
    }
    m_finished = true;
    if (!error.isEmpty()) {
        Log::write(QStringLiteral("Error: 导出失败: %1").arg(error));
        StatusOverlay::showErrorWithStatus(QString::fromUtf8(exportFailedText));
    }
    stopWriter();
    m_workbook.reset();
    if (m_folder) {
        m_folder->remove();
    }
    emit finished(exported);
    deleteLater();
}
