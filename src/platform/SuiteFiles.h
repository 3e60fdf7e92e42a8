// Where the suite's files lie: the three programs side by side in one folder (bin/ once
// installed, the build's bin/ folder), the documents (user guide, its page table, the
// information page) in share/<suite folder> beside that bin/, or beside the programs in the
// build tree. Any thread.
#pragma once
#include <QString>

namespace platform {

// The documents' folder of a program in `programDir`: "<programDir>/../share/<suite folder>"
// when that folder exists, else `programDir`. Clean absolute path when `programDir` is absolute.
QString documentsFolder(const QString& programDir);

// documentsFolder of the running program's folder.
QString ownDocumentsFolder();

}  // namespace platform
