/*
 * Works as a state machine: a switch on the step that just closed gives the next step and the
 * actions to run before it. The one-PC answer and the role are stored in `choices` on the way
 * forward and steer the later steps, so the caller must pass the same object through a whole run.
 */
#include "mainwindow/GettingStartedFlow.h"

namespace {

using Action = AssistantAction;
using Step = AssistantStep;

// Back from step 3: to step 2 with two PCs; to step 1, its choice preset, with one PC.
AssistantTransition backFromStep3(const AssistantChoices& choices) {
    if (choices.onePc) return {Step::MonoOrMulti, {Action::PresetOnePcChoice}};
    return {Step::RoleSelection, {}};
}

}  // namespace

AssistantTransition advanceAssistant(AssistantStep step, const AssistantAnswer& answer, AssistantChoices& choices) {
    switch (step) {
    case Step::ModeSelection: {
        AssistantTransition t{answer.ok ? Step::MonoOrMulti : Step::End, {}};
        // Added whatever `ok` says, so a ticked box is recorded even when the dialog is cancelled.
        if (answer.dontShow) t.actions.push_back(Action::WriteStartingMode);
        return t;
    }
    case Step::MonoOrMulti:
        // An empty transition takes the member defaults: End, with no actions.
        if (!answer.ok) return {};
        choices.onePc = answer.onePc;
        return {choices.onePc ? Step::StartConnection : Step::RoleSelection, {}};
    case Step::RoleSelection:
        // Tested before `ok`, since "< Back" arrives with `ok` set too and would otherwise count
        // as forward.
        if (answer.back) return {Step::MonoOrMulti, {Action::PresetOnePcChoice}};
        if (!answer.ok) return {};
        choices.sender = answer.sender;
        return {choices.sender ? Step::StartConnection : Step::ReceiveConnection, {}};
    case Step::StartConnection:
        if (answer.back) return backFromStep3(choices);
        if (!answer.ok) return {};
        // With one PC the role is never asked: both sides are set up, the receiver first.
        if (choices.onePc)
            return {Step::End, {Action::NewWithoutSavePrompt, Action::ReceiverSetup, Action::SenderSetup}};
        return {Step::End, {Action::NewWithoutSavePrompt, Action::SenderSetup}};
    case Step::ReceiveConnection:
        if (answer.back) return backFromStep3(choices);
        if (!answer.ok) return {};
        return {Step::End, {Action::NewWithoutSavePrompt, Action::ReceiverSetup, Action::ReceiverReadyMessage}};
    case Step::End:
        break;
    }
    return {};
}
