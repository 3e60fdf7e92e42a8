// Where a context-load failure is reported.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/FlowmillApp.h"
#include "core/Messages.h"

#include <atomic>
#include <thread>

namespace {

// One row of the routing table. The name becomes part of the gtest name, so it has to be unique
// and hold only letters, digits and underscores.
struct RouteCase {
    const char* name;
    LoadFailureKind kind;
    // Handed to routeLoadFailure in this order. All three are plain bools, so a swap in a row
    // still compiles and silently tests another case.
    bool interactive, scenario, partial;
    MessageRoute want;
};

class LoadFailureRoute : public ::testing::TestWithParam<RouteCase> {};

TEST_P(LoadFailureRoute, Decides) {
    const RouteCase& c = GetParam();
    EXPECT_EQ(routeLoadFailure(c.kind, c.interactive, c.scenario, c.partial), c.want);
}

// The non-interactive rows expect a log: A gives EventLog, and B gives TraceEventLog even with
// scenario and partial set. An interactive failure goes to SideError when scenario and partial are
// both set and to Box otherwise; read_menu has partial without scenario and still expects Box.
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
    // EXPECT_STREQ tells a null pointer from "", so an id without text has to give an empty
    // string.
    EXPECT_STREQ(MessageText(1), "");
}

// A scripted answerer: the answers in order, and what was asked.
struct ScriptedQuestions {
    std::vector<MessageAnswer> answers;
    std::vector<std::pair<std::string, MessageButtons>> asked;
    ScriptedQuestions() {
        SetMessageQuestionSink([this](const std::string& text, MessageIcon, MessageButtons buttons) {
            // Recorded before the answer is looked up, so size() - 1 is the index of this
            // question: the first one makes the size 1 and takes answers[0]. A question beyond the
            // script makes at() throw.
            asked.emplace_back(text, buttons);
            const MessageAnswer a = answers.at(asked.size() - 1);
            return a;
        });
    }
    // The sink holds this object's address, so it has to go before the object does, also when an
    // ASSERT leaves the test early.
    ~ScriptedQuestions() { SetMessageQuestionSink(nullptr); }
};

TEST(Messages, QuestionsReachTheSinkAndReturnItsAnswer) {
    ScriptedQuestions script;
    script.answers = {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Cancel, MessageAnswer::Cancel};
    EXPECT_EQ(AskQuestion(MessageText(196), MessageButtons::YesNo), MessageAnswer::Yes);
    EXPECT_EQ(AskQuestion(MessageText(160), MessageButtons::YesNo), MessageAnswer::No);
    EXPECT_EQ(AskQuestion("Save?", MessageButtons::YesNoCancel), MessageAnswer::Cancel);
    // A Yes/No box cannot answer Cancel: taken as No.
    EXPECT_EQ(AskQuestion("Close?", MessageButtons::YesNo), MessageAnswer::No);
    ASSERT_EQ(script.asked.size(), 4u);
    EXPECT_EQ(script.asked[0].first, "At least one connection is running. Are you sure you want to close Flowmill V2?");
    EXPECT_EQ(script.asked[2].second, MessageButtons::YesNoCancel);
}

TEST(Messages, QuestionWithoutSinkChangesNothing) {
    // Cleared here so that the result does not depend on a sink left by another test.
    SetMessageQuestionSink(nullptr);
    EXPECT_EQ(AskQuestion("x", MessageButtons::YesNo), MessageAnswer::No);
    EXPECT_EQ(AskQuestion("x", MessageButtons::YesNoCancel), MessageAnswer::Cancel);
}

TEST(Messages, PageTextsAreInTheTable) {
    EXPECT_STREQ(MessageText(175), "The system can't provide resource to generate the connection.");
    EXPECT_STREQ(MessageText(194), "Clear on stop");
    EXPECT_STREQ(MessageText(217), "Export is disabled");
    char text[200];
    // The expected text has 84 + 66 + 1 = 151 characters, so 200 bytes hold it uncut. The 7 has to
    // come out as 07.
    std::snprintf(text, sizeof text, MessageText(213), 7);
    EXPECT_EQ(std::string(text), "Click to select the network interface and IP Version to use with the connection #07\n" +
                                     std::string(66, '_') + "\n");
}

// A scenario error written while 15 threads read and empty the side's text: each written text
// comes back exactly once, whichever thread wins.
TEST(Messages, SideErrorComesBackOnce) {
    for (const bool senderSide : {true, false}) {
        for (int round = 0; round < 50; ++round) {
            std::atomic<bool> written{false};
            std::atomic<int> seen{0};
            std::atomic<int> torn{0};
            const std::string text = "Error of round " + std::to_string(round);
            // Declared after the atomics and the text that the threads capture by reference, so
            // the threads are joined before those are destroyed.
            std::vector<std::jthread> threads;
            threads.emplace_back([&] {
                DeliverMessage(MessageRoute::SideError, text, MessageIcon::Error, senderSide);
                // Set once the delivery has returned, so a reader that sees true takes after the
                // text is in place.
                written = true;
            });
            for (int t = 0; t < 15; ++t)
                threads.emplace_back([&] {
                    // Reads while the writer runs, then once more after it finished.
                    for (int i = 0; i < 10000; ++i) {
                        // Loaded before the take: when it is true, the take below started after
                        // the delivery, and one such pass is enough.
                        const bool after = written.load();
                        const std::string got = TakeAutomationError(senderSide);
                        if (got == text) ++seen;
                        else if (!got.empty()) ++torn;
                        if (after) break;
                    }
                });
            // Destroying a jthread joins it, so the counts are final from here on.
            threads.clear();
            // The readers may use up their 10000 passes before the writer runs; the text is then
            // still waiting and this take counts it. A sum of 0 means a lost text, 2 a doubled
            // one.
            EXPECT_EQ(seen.load() + (TakeAutomationError(senderSide) == text ? 1 : 0), 1) << round;
            EXPECT_EQ(torn.load(), 0);
        }
    }
    EXPECT_EQ(theApp.m_SenderAutomationError[0], '\0');
}

}  // namespace
