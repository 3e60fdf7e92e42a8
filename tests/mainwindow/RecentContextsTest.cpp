// The recent contexts: newest first, four at most, equal only with the same case, a name the
// profile cannot hold never added, over-long entries of the profile kept, and the list kept
// across a save and a load.
#include "mainwindow/RecentContexts.h"

#include "TempEnv.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Paths = std::vector<std::string>;

struct AddCase {
    const char* name;
    Paths added;
    Paths want;
};

class RecentAdd : public ::testing::TestWithParam<AddCase> {};

TEST_P(RecentAdd, Orders) {
    RecentContexts r;
    for (const std::string& p : GetParam().added) r.add(p);
    EXPECT_EQ(r.paths(), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecentAdd,
    ::testing::Values(AddCase{"newest_first", {"/a.Ctx", "/b.Ctx"}, {"/b.Ctx", "/a.Ctx"}},
                      AddCase{"again_moves_to_front", {"/a.Ctx", "/b.Ctx", "/a.Ctx"}, {"/a.Ctx", "/b.Ctx"}},
                      AddCase{"case_counts", {"/a.Ctx", "/A.Ctx"}, {"/A.Ctx", "/a.Ctx"}},
                      AddCase{"four_kept", {"/1", "/2", "/3", "/4", "/5"}, {"/5", "/4", "/3", "/2"}},
                      AddCase{"empty_ignored", {"/a.Ctx", ""}, {"/a.Ctx"}},
                      AddCase{"overlong_ignored", {"/a.Ctx", "/" + std::string(259, 'x')}, {"/a.Ctx"}},
                      AddCase{"not_utf8_ignored", {"/a.Ctx", "/lat\xE9.Ctx"}, {"/a.Ctx"}}),
    [](const auto& info) { return std::string(info.param.name); });

class RecentStore : public fmtest::TempEnvTest {};

// An entry longer than the start-up takes (an older version recorded it) is kept, not erased
// for its length: the load refuses it when it is chosen.
TEST_F(RecentStore, SavedListLoadsBackWithOverlongEntries) {
    platform::SettingsStore store(QStringLiteral("FlowmillV2"));
    RecentContexts r;
    r.add("/one.Ctx");
    r.add("/two.Ctx");
    r.save(store);
    store.setValue(QStringLiteral("Recent File List"), QStringLiteral("File3"), QString(300, QLatin1Char('y')));
    RecentContexts back;
    back.load(store);
    EXPECT_EQ(back.paths(), (Paths{"/two.Ctx", "/one.Ctx", std::string(300, 'y')}));
    back.save(store);
    EXPECT_EQ(store.string(QStringLiteral("Recent File List"), QStringLiteral("File3")), QString(300, QLatin1Char('y')));
}

}  // namespace
