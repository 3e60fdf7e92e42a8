/*
 * Counts invalid fields per dialog in a map that holds an entry only while the count is above 0.
 * The first add ties the entry to the dialog's destroyed signal; the last remove, that signal or
 * clear ends it.
 */
#include "widgets/InvalidFieldRegistry.h"

#include <QObject>
#include <QWidget>

InvalidFieldRegistry InvalidFieldTable;

InvalidFieldRegistry::~InvalidFieldRegistry() { clear(); }

int InvalidFieldRegistry::add(QWidget* dialog) {
    if (dialog == nullptr) {
        return 0;
    }
    auto [it, inserted] = m_entries.try_emplace(dialog);
    if (inserted) {
        // Serves only as a map key, never dereferenced once the dialog is being destroyed.
        const QObject* key = dialog;
        it->second.onDestroyed = QObject::connect(dialog, &QObject::destroyed,
                                                  [this, key] { m_entries.erase(key); });
    }
    return ++it->second.count;
}

int InvalidFieldRegistry::remove(QWidget* dialog) {
    const auto it = m_entries.find(dialog);
    if (it == m_entries.end()) {
        return 0;
    }
    if (--it->second.count > 0) {
        return it->second.count;
    }
    QObject::disconnect(it->second.onDestroyed);
    m_entries.erase(it);
    return 0;
}

int InvalidFieldRegistry::count(const QWidget* dialog) const {
    const auto it = m_entries.find(dialog);
    return it == m_entries.end() ? 0 : it->second.count;
}

void InvalidFieldRegistry::clear() {
    for (auto& [dialog, entry] : m_entries) {
        // The handlers hold `this`, so none may outlive the registry; its destructor relies on
        // this loop.
        QObject::disconnect(entry.onDestroyed);
    }
    m_entries.clear();
}
