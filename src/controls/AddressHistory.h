// The address history of one page: the texts its address fields complete from, oldest first.
// In memory only. GUI thread only.
#pragma once
#include <QStringList>

class AddressHistory {
public:
    static constexpr int kMaxEntries = 30;

    // Adds `text` as the newest entry unless it is "" or " " or already there (exact match);
    // at kMaxEntries the oldest entry is dropped first. True when added.
    bool add(const QString& text);
    // Appends `text` as the newest entry without a duplicate check, dropping the oldest at
    // kMaxEntries (the file-transfer dialog's full host list).
    void appendDroppingOldest(const QString& text);
    bool contains(const QString& text) const { return m_entries.contains(text); }
    void clear() { m_entries.clear(); }
    const QStringList& entries() const { return m_entries; }
    int size() const { return static_cast<int>(m_entries.size()); }

private:
    QStringList m_entries;
};
