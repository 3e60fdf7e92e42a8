// A folder another local user (uid nobody) can reach, for tests that run something as that user:
// the checkout, the build and a QTemporaryDir (mode 0700) may lie where nobody cannot search.
// Needs root. Test code only; call from the test's main thread.
#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <sys/types.h>

namespace fmtest {

inline constexpr uid_t kNobodyUid = 65534;

// A fresh folder of mode 0755, removed with the object: in the temporary folder when uid nobody
// can search it, else in /tmp. Invalid, with whyNot() saying why, when nobody reaches neither.
class NobodyFolder {
public:
    NobodyFolder();
    NobodyFolder(const NobodyFolder&) = delete;
    NobodyFolder& operator=(const NobodyFolder&) = delete;

    bool isValid() const { return m_dir != nullptr; }
    // Why the folder, or the last copy, is not there for nobody ("" when it is).
    const QString& whyNot() const { return m_why; }
    QString path() const;
    QString filePath(const QString& name) const;
    // Copies the executable `program` into the folder under its own file name, mode 0755, and
    // returns the copy's path; "" (and whyNot() set) when nobody could not run the copy.
    QString copyProgram(const QString& program);

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_why;
};

// Empty when uid nobody may access `path` for `mode` (access(2): R_OK, W_OK, X_OK), every folder
// above it searched as that user; else why not. Tried in a child switched to nobody.
QString whyNobodyCannotAccess(const QString& path, int mode);

}  // namespace fmtest
