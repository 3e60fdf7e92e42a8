/*
 * Keeps a bounded list of texts, oldest first; both ways of adding make room before they append,
 * so the size never passes kMaxEntries.
 */
#include "controls/AddressHistory.h"

bool AddressHistory::add(const QString& text) {
    if (text.isEmpty() || text == QLatin1String(" ") || m_entries.contains(text)) {
        return false;
    }
    while (m_entries.size() >= kMaxEntries) {
        m_entries.removeFirst();
    }
    m_entries.append(text);
    return true;
}

void AddressHistory::appendDroppingOldest(const QString& text) {
    while (m_entries.size() >= kMaxEntries) {
        m_entries.removeFirst();
    }
    m_entries.append(text);
}
