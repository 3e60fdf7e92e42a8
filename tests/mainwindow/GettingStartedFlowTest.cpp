// The Getting Started assistant's way through its dialogs, without a window: scripted answers in,
// the dialogs shown and the set-up actions out, for every path of states A to E.
#include "mainwindow/GettingStarted.h"

#include "core/FlowmillApp.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using Step = AssistantStep;

// The other builders start from this or from cancel() and set just the fields their step needs, so
// the remaining fields keep the defaults of AssistantAnswer.
AssistantAnswer ok() {
    AssistantAnswer a;
    a.ok = true;
    return a;
}
// A fresh answer counts as Cancel, which relies on its ok field being false by default.
AssistantAnswer cancel() { return AssistantAnswer{}; }
// Back is an OK answer with the back flag added, the same form in which the dialogs report it, so
// the flow has to look at the flag besides ok.
AssistantAnswer back() {
    AssistantAnswer a = ok();
    a.back = true;
    return a;
}
AssistantAnswer pcs(bool one) {
    AssistantAnswer a = ok();
    a.onePc = one;
    return a;
}
AssistantAnswer role(bool sender) {
    AssistantAnswer a = ok();
    a.sender = sender;
    return a;
}
AssistantAnswer destination(const char* address, const char* port) {
    AssistantAnswer a = ok();
    a.address = address;
    a.port = port;
    return a;
}
AssistantAnswer listening(const char* port) {
    AssistantAnswer a = ok();
    a.port = port;
    return a;
}
// The box is ticked in both cases; the argument picks the button. dontShow(false) means ticked
// with "No", and dontShow(true) means ticked with "Yes".
AssistantAnswer dontShow(bool yes) {
    AssistantAnswer a = yes ? ok() : cancel();
    a.dontShow = true;
    return a;
}

// Answers from a script; records what was shown and done.
struct Script final : AssistantDialogs, AssistantHost {
    // Used up from the front, one answer for each dialog shown.
    std::deque<AssistantAnswer> answers;
    std::vector<Step> shown;
    // Host calls in the order they came, with their arguments in the text, so one comparison
    // checks both order and values.
    std::vector<std::string> done;

    AssistantAnswer run(Step step) override {
        shown.push_back(step);
        // front() on an empty deque is undefined, so a flow that asks too often is reported as a
        // failure and then given a Cancel to end it.
        if (answers.empty()) {
            ADD_FAILURE() << "no answer left";
            return cancel();
        }
        AssistantAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    void presetOnePcChoice(bool onePc) override { done.push_back(onePc ? "preset one" : "preset two"); }
    void writeStartingMode() override { done.push_back("StartingMode=1"); }
    void newWithoutSavePrompt() override { done.push_back("new"); }
    void receiverSetup(const std::string& port) override { done.push_back("receiver " + port); }
    void senderSetup(const std::string& address, const std::string& port) override {
        done.push_back("sender " + address + ":" + port);
    }
    void receiverReadyMessage() override { done.push_back("message 252"); }
};

struct FlowCase {
    // Becomes part of the test's name as it stands, so it may hold just letters, digits and
    // underscores.
    const char* name;
    std::vector<AssistantAnswer> answers;
    std::vector<Step> shown;
    std::vector<std::string> done;
    bool onePc;
    bool sender;
    bool skip;  // m_bSkipGettingStarted afterwards
};

class AssistantFlow : public ::testing::TestWithParam<FlowCase> {};

TEST_P(AssistantFlow, ShowsAndDoes) {
    const FlowCase& c = GetParam();
    // A fresh object for each case, so the flags start from their defaults and no case sees the
    // choices of another.
    CFlowmillApp app;
    Script s;
    s.answers.assign(c.answers.begin(), c.answers.end());
    // The script is passed twice because it plays both parts, the dialogs that answer and the host
    // that acts.
    runAssistant(s, s, app);
    EXPECT_EQ(s.shown, c.shown);
    EXPECT_EQ(s.done, c.done);
    // Answers left over mean that the flow ended sooner than the case expects.
    EXPECT_TRUE(s.answers.empty());
    EXPECT_EQ(app.m_bOnePc != 0, c.onePc);
    EXPECT_EQ(app.m_GettingStartedRole != 0, c.sender);
    EXPECT_EQ(app.m_bSkipGettingStarted != 0, c.skip);
}

const Step A = Step::ModeSelection, B = Step::MonoOrMulti, C = Step::RoleSelection, D = Step::StartConnection,
           E = Step::ReceiveConnection;

// Take back_from_d_and_c_two_pcs: OK, two PCs and sender lead through A, B and C to D. Back
// returns to C, and Back again returns to B, where the earlier choice is preset ("preset two").
// Two PCs and sender lead to D once more, and Cancel ends it with nothing set up. With one PC,
// step C is left out, so Back from D goes straight to B, and the receiver is set up before the
// sender. The role defaults to sender, and a role already chosen stays after a Cancel.
INSTANTIATE_TEST_SUITE_P(
    Paths, AssistantFlow,
    ::testing::Values(
        FlowCase{"one_pc_receiver_then_sender",
                 {ok(), pcs(true), destination("127.0.0.1", "2009")},
                 {A, B, D},
                 {"new", "receiver 2009", "sender 127.0.0.1:2009"},
                 true, true, false},
        FlowCase{"two_pcs_receiver_gets_message_252",
                 {ok(), pcs(false), role(false), listening("4100")},
                 {A, B, C, E},
                 {"new", "receiver 4100", "message 252"},
                 false, false, false},
        FlowCase{"two_pcs_sender_new_then_sender_only",
                 {ok(), pcs(false), role(true), destination("192.168.0.1", "2009")},
                 {A, B, C, D},
                 {"new", "sender 192.168.0.1:2009"},
                 false, true, false},
        FlowCase{"back_from_d_and_c_two_pcs",
                 {ok(), pcs(false), role(true), back(), back(), pcs(false), role(true), cancel()},
                 {A, B, C, D, C, B, C, D},
                 {"preset two"},
                 false, true, false},
        FlowCase{"back_from_d_one_pc_goes_to_step_1",
                 {ok(), pcs(true), back(), pcs(true), destination("127.0.0.1", "5000")},
                 {A, B, D, B, D},
                 {"preset one", "new", "receiver 5000", "sender 127.0.0.1:5000"},
                 true, true, false},
        FlowCase{"back_from_e_goes_to_step_2",
                 {ok(), pcs(false), role(false), back(), role(true), cancel()},
                 {A, B, C, E, C, D},
                 {},
                 false, true, false},
        FlowCase{"dont_show_and_no_writes_starting_mode_and_ends", {dontShow(false)}, {A}, {"StartingMode=1"},
                 false, true, true},
        FlowCase{"dont_show_and_yes_writes_and_goes_on",
                 {dontShow(true), cancel()},
                 {A, B},
                 {"StartingMode=1"},
                 false, true, true},
        FlowCase{"no_ends_at_once", {cancel()}, {A}, {}, false, true, false},
        FlowCase{"quit_at_step_1", {ok(), cancel()}, {A, B}, {}, false, true, false},
        FlowCase{"quit_at_step_2_keeps_the_one_pc_answer", {ok(), pcs(false), cancel()}, {A, B, C}, {}, false, true,
                 false},
        FlowCase{"quit_at_receiver_step_3", {ok(), pcs(false), role(false), cancel()}, {A, B, C, E}, {}, false, false,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
