/*
 * Checks how an edited law name becomes the label that is stored. Each case gives the whole label
 * list, the edited row and the typed text, and expects the verdict together with the final label,
 * which for a refused edit is the old one.
 */
#include "controls/LawNameRules.h"

#include <gtest/gtest.h>

namespace {

struct RenameCase {
    const char* name;
    QStringList labels;
    int row;
    QString typed;
    bool accepted;
    QString label;
};

class LawRenameRules : public ::testing::TestWithParam<RenameCase> {};

TEST_P(LawRenameRules, Outcome) {
    const RenameCase& c = GetParam();
    const LawRename r = finishLawRename(c.labels, c.row, c.labels.value(c.row), c.typed);
    EXPECT_EQ(r.accepted, c.accepted);
    EXPECT_EQ(r.label, c.label);
    // Whatever the outcome, the label must fit the limit counted in UTF-8 bytes, not in
    // characters.
    EXPECT_LE(r.label.toUtf8().size(), kLawNameBytes);
}

const QStringList kLaws{"Default", "Alpha", "beta", "Gamma", "Gamma (1)"};
const QString k39(39, u'n');

// Cutting respects whole characters and the suffix: 30 two-byte letters shrink to 19 (38 bytes, as
// 20 would need 40), and a 39-letter duplicate keeps 35 letters so that " (1)" still fits.
INSTANTIATE_TEST_SUITE_P(Cases, LawRenameRules, ::testing::Values(
    RenameCase{"new_name", kLaws, 1, "Delta", true, "Delta"},
    RenameCase{"other_name_ignoring_case", kLaws, 1, "Beta", true, "Beta (1)"},
    RenameCase{"next_free_number", kLaws, 1, "gamma", true, "gamma (2)"},
    RenameCase{"own_name", kLaws, 1, "Alpha", false, "Alpha"},
    RenameCase{"own_name_other_case", kLaws, 1, "ALPHA", true, "ALPHA"},
    RenameCase{"empty_or_cancelled", kLaws, 2, "", false, "beta"},
    RenameCase{"first_row_fixed", kLaws, 0, "Mine", false, "Default"},
    RenameCase{"default_name_taken", kLaws, 3, "default", true, "default (1)"},
    RenameCase{"checks_every_other_row", {"Default", "name", "x", "Name"}, 1, "NAME", true,
               "NAME (1)"},
    RenameCase{"long_name_cut", kLaws, 1, QString(50, u'z'), true, QString(39, u'z')},
    RenameCase{"suffix_shortens_base", {"Default", k39, "other"}, 2, k39, true,
               QString(35, u'n') + " (1)"},
    RenameCase{"multibyte_not_split", kLaws, 1, QString(30, u'\u00E9'),
               true, QString(19, u'\u00E9')}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
