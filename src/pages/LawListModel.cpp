/*
 * Edits a private copy of a law list in place, so the caller's list stays as it was until the
 * result is stored. The laws in use form one unbroken run from entry 0, ended by the first empty
 * name, and the operations keep it that way. New and Copy write at the end of the run, while
 * Delete and Move shift whole records within it.
 */
#include "pages/LawListModel.h"

#include "controls/LawNameRules.h"
#include "pages/LawParameterTexts.h"

#include <algorithm>
#include <cstring>

LawListModel::LawListModel(LawListKind kind, const LawList& laws) : m_kind(kind), m_laws(laws) {}

// Counted afresh on each call, so it follows every edit. An empty name in the middle would hide
// the laws behind it.
int LawListModel::count() const {
    int n = 0;
    while (n < kLawCount && m_laws.law[n].name[0] != '\0') ++n;
    return n;
}

QStringList LawListModel::names() const {
    QStringList list;
    for (int i = 0; i < count(); ++i) list << lawName(m_laws.law[i]);
    return list;
}

int LawListModel::offeredKinds() const { return m_kind == LawListKind::StartTimes ? 2 : 4; }

int LawListModel::typeRow(int row) const {
    if (row < 0 || row >= kLawCount) return kNoLawKind;
    const std::int32_t kind = m_laws.law[row].kind;
    return kind >= 0 && kind < offeredKinds() ? kind : kNoLawKind;
}

QString LawListModel::typeText(int row) const { return lawTypeName(typeRow(row)); }

QString LawListModel::rangeText(int row) const {
    return row >= 0 && row < kLawCount ? lawRangeText(m_laws.law[row], m_kind) : QString();
}

int LawListModel::initialSelection(int callerIndex) const { return isLaw(callerIndex) ? callerIndex : 0; }

int LawListModel::addNew() {
    if (isFull()) return -1;
    const int row = count();
    const QString name = uniqueLawName(names(), -1, QStringLiteral("New Law"));
    // The type list shows what the free entry held; a kind it does not offer reads as uniform.
    const int kind = std::max(typeRow(row), 0);
    LawRecord& law = m_laws.law[row];
    // The kind had to be read before this wipes the record. Name, kind and parameters are then set
    // ahead of writeDescription, whose range text is computed from the record.
    std::memset(&law, 0, sizeof law);
    law.kind = static_cast<std::int32_t>(m_kind);
    storeLawName(law, name);
    setKind(row, kind);
    applyDefaults(row, kind);
    writeDescription(row, typeText(row));
    return row;
}

int LawListModel::copyLaw(int source) {
    if (isFull() || !isLaw(source)) return -1;
    const int row = count();
    const QString name =
        uniqueLawName(names(), -1, QStringLiteral("Copy of ") + lawName(m_laws.law[source]));
    m_laws.law[row] = m_laws.law[source];
    storeLawName(m_laws.law[row], name);
    return row;
}

int LawListModel::deleteLaw(int row) {
    const int n = count();
    if (row <= 0 || row >= n) return -1;
    LawRecord* laws = m_laws.law;
    // With five laws and row 2, records 3 and 4 move to 2 and 3 and entry 4 is cleared. Without
    // the clearing the last law would stay in the list twice. The kind left there is what addNew
    // looks at when it fills the entry again.
    if (row < n - 1) {
        std::copy(laws + row + 1, laws + n, laws + row);
        std::memset(&laws[n - 1], 0, sizeof(LawRecord));
        laws[n - 1].kind = static_cast<std::int32_t>(m_kind);
    } else {
        std::memset(&laws[row], 0, sizeof(LawRecord));
    }
    return row - 1;
}

int LawListModel::moveLaw(int from, int drop) {
    if (from <= 0 || drop <= 0 || !isLaw(from) || !isLaw(drop)) return -1;
    const int to = from < drop ? drop - 1 : drop;
    LawRecord* laws = m_laws.law;
    // Dragging 2 onto 5 gives row 4, and laws 3 and 4 move up to 2 and 3. Dragging 5 onto 2 gives
    // row 2, and laws 2 to 4 move down. Dragging 2 onto 3 leaves the order alone.
    if (from < to) {
        std::rotate(laws + from, laws + from + 1, laws + to + 1);
    } else if (to < from) {
        std::rotate(laws + to, laws + from, laws + from + 1);
    }
    return to;
}

bool LawListModel::renameLaw(int row, const QString& typed) {
    if (!isLaw(row)) return false;
    const QStringList labels = names();
    const LawRename r = finishLawRename(labels, row, labels[row], typed);
    if (r.accepted) storeLawName(m_laws.law[row], r.label);
    return r.accepted;
}

void LawListModel::setKind(int row, int kind) {
    if (row < 0 || row >= kLawCount || kind < 0 || kind >= offeredKinds()) return;
    m_laws.law[row].kind = kind;
}

void LawListModel::applyDefaults(int row, int kind) {
    if (row < 0 || row >= kLawCount) return;
    const LawDefaults d = lawDefaults(kind);
    if (!d.p1) return;
    m_laws.law[row].p1 = lawTextValue(QString::fromLatin1(d.p1));
    if (d.p2) m_laws.law[row].p2 = lawTextValue(QString::fromLatin1(d.p2));
}

void LawListModel::writeDescription(int row, const QString& typeText) {
    if (row < 0 || row >= kLawCount) return;
    LawRecord& law = m_laws.law[row];
    const QByteArray text = lawDescription(typeText, law, m_kind).toUtf8();
    std::memset(law.description, 0, sizeof law.description);
    std::memcpy(law.description, text.constData(),
                std::min<std::size_t>(static_cast<std::size_t>(text.size()), sizeof law.description - 1));
}

bool LawListModel::differsFrom(const LawList& saved) const {
    // Bytes behind a text's terminator count too; the zero fill in writeDescription keeps
    // leftovers of a longer text from showing as a change.
    return std::memcmp(&m_laws, &saved, sizeof m_laws) != 0;
}
