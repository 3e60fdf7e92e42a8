/*
 * Finds out whether uid nobody can reach a path by letting the kernel decide: a forked child
 * switches to that user, calls access() and returns the result as its exit code. NobodyFolder
 * applies this test to each candidate base, to the folder it creates and to every program it
 * copies. m_why holds the latest answer, and m_dir is null when no base passed, in which case the
 * path methods return empty strings.
 */
#include "NobodyFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fmtest {

namespace {
constexpr int kNoSwitch = 255;  // the child could not become nobody; errno values stay below

const QFile::Permissions kOpen = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                 QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
}  // namespace

// The exit code carries the answer: 0 for access, 255 for a failed switch, otherwise an errno such
// as 13 (EACCES), which the parent turns into text.
QString whyNobodyCannotAccess(const QString& path, int mode) {
    const QByteArray local = path.toLocal8Bit();  // made before the fork: the child only makes system calls
    const pid_t child = ::fork();
    if (child < 0)
        return QStringLiteral("no child process to try it as nobody: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (child == 0) {
        // The user id is changed last, since the two calls before it need the rights it gives up.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobodyUid) != 0 || ::setuid(kNobodyUid) != 0) ::_exit(kNoSwitch);
        ::_exit(::access(local.constData(), mode) == 0 ? 0 : (errno > 0 && errno < kNoSwitch ? errno : EACCES));
    }
    int status = 0;
    // A child ended by a signal has no exit code, so it is reported apart from a refusal.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return QStringLiteral("the child trying it as nobody was lost");
    const int code = WEXITSTATUS(status);
    if (code == 0) return {};
    if (code == kNoSwitch) return QStringLiteral("cannot switch to uid nobody here");
    return QStringLiteral("uid nobody cannot reach %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(code)));
}

NobodyFolder::NobodyFolder() {
    QStringList bases{QDir::tempPath()};
    // Compares the resolved path, so a temporary folder that is only a link to /tmp is not tried
    // twice.
    if (QFileInfo(bases.front()).canonicalFilePath() != QStringLiteral("/tmp")) bases << QStringLiteral("/tmp");
    for (const QString& base : bases) {
        m_why = whyNobodyCannotAccess(base, X_OK);
        if (!m_why.isEmpty()) continue;
        m_dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/flowmill-nobody-XXXXXX"));
        if (!m_dir->isValid()) {
            m_why = QStringLiteral("no folder in %1: %2").arg(base, m_dir->errorString());
            continue;
        }
        // Must precede the next test: QTemporaryDir creates the folder for its owner alone.
        QFile::setPermissions(m_dir->path(), kOpen);
        m_why = whyNobodyCannotAccess(m_dir->path(), R_OK | X_OK);
        if (m_why.isEmpty()) return;
    }
    // Reached when every base failed. The folder is dropped, so isValid() is false while m_why
    // keeps the reason of the last attempt.
    m_dir.reset();
}

QString NobodyFolder::path() const { return m_dir ? m_dir->path() : QString(); }

QString NobodyFolder::filePath(const QString& name) const { return m_dir ? m_dir->filePath(name) : QString(); }

QString NobodyFolder::copyProgram(const QString& program) {
    if (!m_dir) return {};
    const QString copy = m_dir->filePath(QFileInfo(program).fileName());
    // QFile::copy does not overwrite, so an earlier copy of the same name has to go first.
    QFile::remove(copy);
    if (!QFile::copy(program, copy)) {
        m_why = QStringLiteral("cannot copy %1 to %2").arg(program, copy);
        return {};
    }
    // The copy takes over the program's permissions, which may shut out other users.
    QFile::setPermissions(copy, kOpen);
    m_why = whyNobodyCannotAccess(copy, R_OK | X_OK);  // a noexec /tmp fails here
    // A failure here leaves the folder itself valid; only this copy is refused.
    return m_why.isEmpty() ? copy : QString();
}

}  // namespace fmtest
