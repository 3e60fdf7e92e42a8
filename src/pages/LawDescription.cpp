/*
 * Turns law records into the description and the combo entries a dialog shows, and reads the
 * chosen law index back from the combo's item data.
 */
#include "pages/LawDescription.h"

#include <QComboBox>
#include <algorithm>
#include <cstring>

#include "core/Formatting.h"

std::string rewriteLawDescription(LawRecord& law, LawListKind kind) {
    std::string text(law.description, strnlen(law.description, sizeof law.description));
    for (std::size_t at = text.find("law"); at != std::string::npos; at = text.find("law", at + 3)) text[at] = 'L';
    // The break itself stays, so a second run replaces the old range instead of adding another:
    // "Uniform Law\n1 to 10" shrinks to "Uniform Law\n" first.
    if (const std::size_t br = text.find('\n'); br != std::string::npos) text.resize(br + 1);
    text += FormatLawRange(law, static_cast<int>(kind));
    text.resize(std::min(text.size(), sizeof law.description - 1));
    std::memset(law.description, 0, sizeof law.description);
    std::memcpy(law.description, text.data(), text.size());
    return text;
}

void fillLawCombo(QComboBox& combo, const LawList& list, std::int32_t selection) {
    combo.clear();
    for (int i = 0; i < kLawCount; ++i) {
        const LawRecord& law = list.law[i];
        if (law.name[0] == '\0') continue;
        combo.addItem(QString::fromUtf8(law.name, static_cast<int>(strnlen(law.name, sizeof law.name))), i);
    }
    // An index without an item gives -1, which clears the selection.
    combo.setCurrentIndex(combo.findData(selection));
}

std::int32_t selectedLaw(const QComboBox& combo) {
    const QVariant data = combo.currentData();
    return data.isValid() ? data.toInt() : -1;
}
