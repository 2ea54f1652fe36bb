/*
 * Loads Qt's Simplified Chinese translations into the application once and keeps a guarded pointer
 * to the translator, which the application object owns, so later calls and queries can see whether
 * it is still in place.
 */
#include "platform/uikit/StandardDialogTexts.h"

#include "platform/foundation/Log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace platform {
namespace {
// Owned by the application object, so it goes with it.
QPointer<QTranslator> installed;
} // namespace

bool StandardDialogTexts::install() {
    // A repeated call, or one made before the application object exists, loads nothing and reports
    // the present state.
    if (installed || !QCoreApplication::instance()) {
        return isInstalled();
    }
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        Log::write(
            QStringLiteral("Qt's Chinese translations are missing in %1; standard dialogs stay English")
                .arg(folder));
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

bool StandardDialogTexts::isInstalled() {
    return installed && !installed->isEmpty();
}

} // namespace platform
