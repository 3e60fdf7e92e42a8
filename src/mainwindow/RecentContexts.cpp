/*
 * Keeps a short list of distinct paths in memory and mirrors it to numbered profile entries. add()
 * changes only the memory, so save() must follow for the change to last.
 */
#include "mainwindow/RecentContexts.h"

#include "common/Trace.h"
#include "platform/SettingsStore.h"

#include <algorithm>

namespace {
const QString kSection = QStringLiteral("Recent File List");
// Entry numbers start at 1: index 0 is File1, index 3 is File4.
QString entryName(std::size_t i) { return QStringLiteral("File%1").arg(i + 1); }
}  // namespace

void RecentContexts::add(const std::string& path) {
    if (path.empty() || path.size() > kMaxPathLength) return;
    if (!platform::storableName(path)) {
        WriteTrace(TraceLevel::General, "Recent context not recorded: its name is not UTF-8 (%s)", path.c_str());
        return;
    }
    // Removing the equal entry first makes a repeated path move to the front: a, b, c with c added
    // becomes c, a, b.
    m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), path), m_paths.end());
    m_paths.insert(m_paths.begin(), path);
    if (m_paths.size() > kEntries) m_paths.resize(kEntries);
}

// Empty and repeated entries are skipped, so gaps close up: File1 = a, File2 empty, File3 = b
// loads as a, b.
void RecentContexts::load(const platform::SettingsStore& store) {
    m_paths.clear();
    for (std::size_t i = 0; i < kEntries; ++i) {
        const std::optional<QString> v = store.string(kSection, entryName(i));
        if (!v || v->isEmpty()) continue;
        const std::string path = v->toStdString();
        if (std::find(m_paths.begin(), m_paths.end(), path) == m_paths.end()) m_paths.push_back(path);
    }
}

void RecentContexts::save(platform::SettingsStore& store) const {
    // Runs over all the entries, not just the used ones, so that names left from a longer list are
    // removed.
    for (std::size_t i = 0; i < kEntries; ++i) {
        if (i < m_paths.size()) store.setValue(kSection, entryName(i), QString::fromStdString(m_paths[i]));
        else store.remove(kSection, entryName(i));
    }
    store.sync();
}
