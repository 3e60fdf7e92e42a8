/*
 * Turns what the user typed into a label that fits the record's byte budget and clashes with no
 * other row, and moves names between QString and the fixed char field. A rename goes through
 * finishLawRename to uniqueLawName, which cuts with fitLawName; storing cuts once more.
 */
#include "controls/LawNameRules.h"

#include "core/ContextBlock.h"

#include <algorithm>
#include <cstring>

QString fitLawName(const QString& name, int maxBytes) {
    QString out;
    int bytes = 0;
    for (qsizetype i = 0; i < name.size();) {
        // A surrogate pair is taken as one character, since half of it has no UTF-8 form of its
        // own.
        const qsizetype len = name[i].isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const int charBytes = static_cast<int>(name.mid(i, len).toUtf8().size());
        if (bytes + charBytes > maxBytes) break;
        bytes += charBytes;
        out += name.mid(i, len);
        i += len;
    }
    return out;
}

namespace {
bool takenByOther(const QStringList& labels, int editRow, const QString& name) {
    for (qsizetype r = 0; r < labels.size(); ++r) {
        if (r != editRow && labels[r].compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}
}  // namespace

QString uniqueLawName(const QStringList& labels, int editRow, const QString& typed) {
    // Cut before comparing, so names that become equal only through shortening are caught.
    const QString base = fitLawName(typed);
    QString name = base;
    // Each step passes one other row at most, so the loop ends within labels.size() steps.
    for (qsizetype n = 1; takenByOther(labels, editRow, name) && n <= labels.size() + 1; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        // Built from base each time, so suffixes do not pile up: a 39-byte ASCII name is cut to 35
        // bytes for " (1)" and to 34 for " (10)".
        name = fitLawName(base, kLawNameBytes - static_cast<int>(suffix.toUtf8().size())) + suffix;
    }
    return name;
}

LawRename finishLawRename(const QStringList& labels, int editRow, const QString& oldLabel,
                          const QString& typed) {
    if (typed.isEmpty() || !canRenameLaw(editRow)) return {false, oldLabel};
    const QString name = uniqueLawName(labels, editRow, typed);
    if (name.isEmpty() || name == oldLabel) return {false, oldLabel};
    return {true, name};
}

QString lawName(const LawRecord& law) {
    return QString::fromUtf8(law.name, static_cast<qsizetype>(strnlen(law.name, sizeof law.name)));
}

void storeLawName(LawRecord& law, const QString& name) {
    const QByteArray bytes = fitLawName(name).toUtf8();
    std::memset(law.name, 0, sizeof law.name);
    // The copy stops at least one byte short of the field, so the zero written there by memset
    // remains as terminator.
    std::memcpy(law.name, bytes.constData(),
                std::min<std::size_t>(static_cast<std::size_t>(bytes.size()), sizeof law.name - 1));
}
