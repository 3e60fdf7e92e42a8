// Where a context-load failure is reported.
#include <gtest/gtest.h>

#include <string>

#include "core/Messages.h"

namespace {

struct RouteCase {
    const char* name;
    LoadFailureKind kind;
    bool interactive, scenario, partial;
    MessageRoute want;
};

class LoadFailureRoute : public ::testing::TestWithParam<RouteCase> {};

TEST_P(LoadFailureRoute, Decides) {
    const RouteCase& c = GetParam();
    EXPECT_EQ(routeLoadFailure(c.kind, c.interactive, c.scenario, c.partial), c.want);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadFailureRoute, ::testing::Values(
    RouteCase{"size_menu", LoadFailureKind::A, true, false, false, MessageRoute::Box},
    RouteCase{"size_scenario_side", LoadFailureKind::A, true, true, true, MessageRoute::SideError},
    RouteCase{"size_scenario_whole", LoadFailureKind::A, true, true, false, MessageRoute::Box},
    RouteCase{"size_command_line", LoadFailureKind::A, false, false, false, MessageRoute::EventLog},
    RouteCase{"read_menu", LoadFailureKind::B, true, false, true, MessageRoute::Box},
    RouteCase{"read_scenario_side", LoadFailureKind::B, true, true, true, MessageRoute::SideError},
    RouteCase{"read_command_line", LoadFailureKind::B, false, true, true,
              MessageRoute::TraceEventLog}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Messages, UnknownIdHasNoText) {
    EXPECT_STREQ(MessageText(155), "Invalid context file size.");
    EXPECT_STREQ(MessageText(1), "");
}

}  // namespace
