// The count of out-of-range fields per dialog; a dialog's OK button (id 1) stays disabled while
// its count is above 0. GUI thread only.
#pragma once
#include <QMetaObject>
#include <map>

class QObject;
class QWidget;

class InvalidFieldRegistry {
public:
    InvalidFieldRegistry() = default;
    ~InvalidFieldRegistry();
    InvalidFieldRegistry(const InvalidFieldRegistry&) = delete;
    InvalidFieldRegistry& operator=(const InvalidFieldRegistry&) = delete;

    // One invalid field more in `dialog`; returns its new count. The entry goes away with the
    // dialog, so a destroyed dialog never holds a place.
    int add(QWidget* dialog);
    // One invalid field less (never below 0); the entry is dropped at 0. Returns the new count.
    int remove(QWidget* dialog);
    int count(const QWidget* dialog) const;
    // Number of dialogs with an entry.
    int dialogs() const { return static_cast<int>(m_entries.size()); }
    // Forgets every dialog (the main window's initialisation).
    void clear();

private:
    struct Entry {
        int count = 0;
        QMetaObject::Connection onDestroyed;
    };
    std::map<const QObject*, Entry> m_entries;
};

// The process-wide table of the controls (defined in controls/InvalidFieldRegistry.cpp).
extern InvalidFieldRegistry InvalidFieldTable;
