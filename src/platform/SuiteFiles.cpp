/*
 * Picks the documents' folder by looking at the disk on each call, so nothing is cached.
 */
#include "platform/SuiteFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef FLOWMILL_SUITE_FOLDER
#error "FLOWMILL_SUITE_FOLDER names the documents' folder under share/ (set by the build)"
#endif

namespace platform {

QString documentsFolder(const QString& programDir) {
    const QString installed =
        QDir::cleanPath(programDir + QStringLiteral("/../share/") + QStringLiteral(FLOWMILL_SUITE_FOLDER));
    // From "/opt/x/bin" the first choice is under "/opt/x/share"; a plain file of that name does
    // not count.
    return QFileInfo(installed).isDir() ? installed : QDir::cleanPath(programDir);
}

QString ownDocumentsFolder() { return documentsFolder(QCoreApplication::applicationDirPath()); }

}  // namespace platform
