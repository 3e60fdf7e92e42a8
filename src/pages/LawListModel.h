// The law editor's working copy of one law list (20 records, byte for byte as in the block):
// the laws in use, their column texts, and New, Copy, Rename, Delete and Move by the list's
// rules. Entry 0 is the list's "Default" law, which keeps its name, kind and place.
// GUI thread (the range texts read the unit setting); no widget.
#pragma once
#include "core/ContextBlock.h"

#include <QString>
#include <QStringList>

class LawListModel {
public:
    LawListModel(LawListKind kind, const LawList& laws);

    LawListKind listKind() const { return m_kind; }
    const LawList& laws() const { return m_laws; }
    LawList& laws() { return m_laws; }

    // Laws in use: the entries before the first free one (a free entry has an empty name).
    int count() const;
    bool isFull() const { return count() >= kLawCount; }
    QStringList names() const;

    // Kinds of the type list: uniform and exponential for start times, all four otherwise.
    int offeredKinds() const;
    // The type list's row for `row`'s law, or -1 (no type selected) when the list does not
    // offer its kind.
    int typeRow(int row) const;
    // Column texts of a law: its type ("" when not offered) and "<min> to <max>".
    QString typeText(int row) const;
    QString rangeText(int row) const;

    // The law the editor opens on: `callerIndex` when it names a law, else 0.
    int initialSelection(int callerIndex) const;

    // Each operation answers the row to select afterwards, or -1 when it was refused.
    // New: "New Law" or "New Law (n)" in the first free entry, with the kind stored there (when
    // the list offers it, else uniform) and that kind's default parameters.
    int addNew();
    // "Copy of <name>" (made unique with " (n)") as a whole copy of `source`'s record.
    int copyLaw(int source);
    // Removes `row` (not 0): later laws move up, the freed last entry is zeroed but for its kind,
    // which becomes the list's kind number; a last law's entry is zeroed whole.
    int deleteLaw(int row);
    // Drag of `from` onto `drop` (neither 0 nor past the laws): the drop row decreases by one when
    // the dragged row lay above it, and the laws in between shift by one.
    int moveLaw(int from, int drop);
    // The in-place rename: unique " (n)", an empty or unchanged text keeps the old name.
    bool renameLaw(int row, const QString& typed);

    // Writes `kind` into `row`'s law (the start-time list writes only uniform or exponential).
    void setKind(int row, int kind);
    // Stores the kind's default parameters (the exponential law keeps its p2).
    void applyDefaults(int row, int kind);
    // Rewrites the description from the type text and the range.
    void writeDescription(int row, const QString& typeText);

    // Whether the copy differs, byte for byte, from `saved`.
    bool differsFrom(const LawList& saved) const;
    void revertTo(const LawList& saved) { m_laws = saved; }

private:
    bool isLaw(int row) const { return row >= 0 && row < count(); }

    LawListKind m_kind;
    LawList m_laws;
};
