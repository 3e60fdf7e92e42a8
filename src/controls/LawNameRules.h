// Naming rules of the law list: names fit the law record's name field, and a renamed law gets
// a " (n)" suffix when another law already has its name. Pure; any thread.
#pragma once
#include <QString>
#include <QStringList>

struct LawRecord;

// Bytes a law name may take in its record (the field holds one more for the terminator).
constexpr int kLawNameBytes = 39;

// `name` cut to at most `maxBytes` bytes of UTF-8 without splitting a character.
QString fitLawName(const QString& name, int maxBytes = kLawNameBytes);

// Row 0 ("Default") keeps its name.
inline bool canRenameLaw(int row) { return row > 0; }

// `typed` made unique against every row but `editRow` (compared ignoring case): "name (1)",
// "name (2)", ..., the base name shortened so that the whole fits.
QString uniqueLawName(const QStringList& labels, int editRow, const QString& typed);

struct LawRename {
    bool accepted = false;  // the law takes `label`; otherwise the row shows `label` (the old)
    QString label;
};

// End of an in-place edit of row `editRow`: empty (cancelled) or unchanged texts keep the old
// label; anything else becomes unique and is accepted when it differs from the old label.
LawRename finishLawRename(const QStringList& labels, int editRow, const QString& oldLabel,
                          const QString& typed);

// The record's name as text: UTF-8 read no further than the field (a name from a file may lack
// its terminator).
QString lawName(const LawRecord& law);
// Writes `name` cut to the field's budget, zero-filled to the end of the field.
void storeLawName(LawRecord& law, const QString& name);
