/*
 * Turns the guide's HTML into a PDF plus a list of help keys with their pages, stores that list as
 * text, and writes it into the system-wide settings. The list passes from renderUserGuide through
 * writeHelpPageTable and readHelpPageTable to installSystemSettings. The install step also fills
 * in missing server settings and keeps the password in a separate file. It can be repeated:
 * contact and server values already present are kept, while the guide's date and pages are written
 * anew.
 */
#include "services/UserGuide.h"

#include "platform/SettingsStore.h"
#include "services/VersionCheck.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextStream>

#include <cmath>
#include <optional>
#include <sys/stat.h>

namespace {

// The page the document is laid out on: A4 in points less 15 mm margins.
const QSizeF kPagePoints(595.0 - 2 * 42.5, 842.0 - 2 * 42.5);

}  // namespace

std::vector<HelpPageEntry> renderUserGuide(const QString& html, const QString& pdfPath) {
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Liberation Sans"), 10));
    doc.setHtml(html);
    // Paginated here, so the pages computed below are the pages printed.
    doc.setPageSize(kPagePoints);
    std::vector<HelpPageEntry> pages;
    const QAbstractTextDocumentLayout* layout = doc.documentLayout();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            for (const QString& name : it.fragment().charFormat().anchorNames()) {
                if (!name.startsWith(QLatin1String("HELP-"))) continue;
                // The position is that of the block holding the anchor. The page height is 842 -
                // 85 = 757 points, so a top of 1600 gives floor(2.11) + 1 = page 3, and a top of
                // exactly 757 gives page 2.
                const qreal top = layout->blockBoundingRect(b).top();
                pages.push_back({name, static_cast<int>(std::floor(top / kPagePoints.height())) + 1});
            }
        }
    }
    QPdfWriter writer(pdfPath);
    writer.setTitle(QStringLiteral("Flowmill V2 - User Guide"));
    writer.setCreator(QStringLiteral("Flowmill V2"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                     QPageLayout::Millimeter));
    doc.print(&writer);
    // print() returns nothing, so success is judged by the file on disk. HTML without "HELP-"
    // anchors gives an empty list as well.
    if (!QFileInfo(pdfPath).isFile() || QFileInfo(pdfPath).size() == 0) return {};
    return pages;
}

bool writeHelpPageTable(const QString& path, const std::vector<HelpPageEntry>& pages) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
    QTextStream out(&f);
    for (const HelpPageEntry& e : pages) out << e.name << '=' << e.page << '\n';
    // Text may still sit in the stream's buffer; without this flush the error check below could
    // miss a failed write.
    out.flush();
    return f.error() == QFileDevice::NoError;
}

std::vector<HelpPageEntry> readHelpPageTable(const QString& path) {
    std::vector<HelpPageEntry> pages;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return pages;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        // Covers both a line without "=" (-1) and one with an empty name (0). "HELP-MENU=3" has
        // its "=" at 9 and gives the name "HELP-MENU" and page 3.
        if (eq <= 0) continue;
        bool ok = false;
        const int page = line.mid(eq + 1).toInt(&ok);
        if (ok && page >= 1) pages.push_back({line.left(eq), page});
    }
    return pages;
}

QString installSystemSettings(const QString& guidePath, const std::vector<HelpPageEntry>& pages,
                              const QString& programFolder) {
    const QFileInfo guide(guidePath);
    if (!guide.isFile()) return QStringLiteral("no user guide at %1").arg(guidePath);
    platform::SettingsStore machine(QStringLiteral("FlowmillV2"), platform::SettingsStore::Scope::System);
    const QString help = QStringLiteral("Help");
    bool ok = machine.setValue(help, QStringLiteral("AcroReadInfo"),
                               guide.lastModified().toUTC().toString(QStringLiteral("yyyyMMdd")));
    // The write stands before "&& ok" so that it is still tried after an earlier one failed; the
    // other order would skip the rest.
    for (const HelpPageEntry& e : pages) ok = machine.setValue(help, e.name, e.page) && ok;
    // The addresses the help messages give are the administrator's to fill; a repair keeps them.
    for (const char* contact : {"SupportAddress", "WebSite"})
        if (!machine.value(help, QString::fromLatin1(contact)))
            ok = machine.setValue(help, QString::fromLatin1(contact), QString()) && ok;
    // Without a folder the two program paths stay untouched; an empty QDir would mean the current
    // directory.
    if (!programFolder.isEmpty()) {
        const QDir folder(programFolder);
        ok = machine.setValue(QString(), QStringLiteral("FMV2Path"), folder.absoluteFilePath(QStringLiteral("FlowmillV2"))) && ok;
        ok = machine.setValue(QString(), QStringLiteral("ReruzozizPath"), folder.absoluteFilePath(QStringLiteral("Reruzoziz"))) &&
             ok;
    }
    const QString settings = QStringLiteral("Settings");
    const struct {
        const char* name;
        const char* value;
    } server[] = {{"VersionServerAddress", ""}, {"VersionServerPort", "21"}, {"VersionServerLogin", ""}};
    // Values an administrator set are kept.
    for (const auto& s : server)
        if (!machine.value(settings, QString::fromLatin1(s.name)))
            ok = machine.setValue(settings, QString::fromLatin1(s.name), QString::fromLatin1(s.value)) && ok;

    // The password never lies in a file every user reads: the private file is made by its owner
    // only (no moment in which another user could open it), and a password an earlier install
    // left in the shared file moves there.
    const QString password = QStringLiteral("VersionServerPassword");
    // Read before anything is changed; it is needed for the move and again for the removal.
    const std::optional<QString> shared = machine.string(settings, password);
    // The folder is made first so that it stays open to every user.
    QDir().mkpath(QFileInfo(machine.fileName()).absolutePath());
    // With mask 077 a file created with mode 0666 comes out as 0600. The mask belongs to the whole
    // process, so it is put back before the first return below.
    const mode_t oldMask = ::umask(077);
    QString secretsFile;
    bool secretsOk = false;
    {
        // The inner block ends this store's life while the mask still holds.
        platform::SettingsStore secrets(QString::fromLatin1(kVersionSecretsProgram), platform::SettingsStore::Scope::System);
        secretsFile = secrets.fileName();
        const std::optional<QString> kept = secrets.string(settings, password);
        secretsOk = true;
        // A non-empty password in the private file wins over the shared one. If neither place has
        // one and the private entry is absent, an empty entry is written.
        if (shared && !shared->isEmpty() && (!kept || kept->isEmpty()))
            secretsOk = secrets.setValue(settings, password, *shared);
        else if (!kept)
            secretsOk = secrets.setValue(settings, password, QString());
        // sync() is called even when the write failed, since it stands first.
        secretsOk = secrets.sync() && secretsOk;
    }
    ::umask(oldMask);
    if (!secretsOk) return QStringLiteral("cannot write %1").arg(secretsFile);
    // The mask only affects new files; this also narrows one that already existed with wider
    // rights.
    if (!QFile::setPermissions(secretsFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return QStringLiteral("cannot restrict %1 to its owner").arg(secretsFile);
    // Removed only once the private file is written and restricted. Any failure before this
    // returns early and leaves the shared password for the next run to move.
    if (shared) machine.remove(settings, password);

    if (!ok || !machine.sync()) return QStringLiteral("cannot write %1").arg(machine.fileName());
    const QString file = machine.fileName();
    // Set after the last write: the owner may write and everyone may read (0644).
    if (!QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ReadOther))
        return QStringLiteral("cannot make %1 readable by every user").arg(file);
    return {};
}
