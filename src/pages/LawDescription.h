// The law lists as the generator parameter dialogs show them. GUI thread.
#pragma once
#include "core/ContextBlock.h"

#include <string>

class QComboBox;

// Rewrites the description of `law` as shown beside a law combo: "law" becomes "Law", the text
// is cut after its first line break and the range of `kind` is appended, within the 79 bytes
// the record holds. Returns the new description.
std::string rewriteLawDescription(LawRecord& law, LawListKind kind);

// Fills `combo` with the names of the non-empty laws of `list`; each item keeps its law index
// as data (the position differs when the list has a gap). Selects `selection` (-1: none).
void fillLawCombo(QComboBox& combo, const LawList& list, std::int32_t selection);

// The law index of the combo's selection; -1 when nothing is selected.
std::int32_t selectedLaw(const QComboBox& combo);
