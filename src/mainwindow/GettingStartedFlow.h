// The Getting Started assistant's way through its five dialogs: from what a dialog answered, the
// dialog that comes next and the actions to take before it. Pure; any thread.
#pragma once
#include <string>
#include <vector>

// The assistant's states: A to E, then the end.
enum class AssistantStep {
    ModeSelection,      // A, StartingModeSelection (252)
    MonoOrMulti,        // B, CMonoOrMulti (255)
    RoleSelection,      // C, RoleSelection (253)
    StartConnection,    // D, StartConnection (254)
    ReceiveConnection,  // E, ReceiveConnection (256)
    End,
};

// What a dialog gave back: its result, its back flag and the choices it holds.
struct AssistantAnswer {
    bool ok = false;        // IDOK: the forward button, or "< Back" (with `back` set)
    bool back = false;
    bool dontShow = false;  // A: "Don't show this window next time." was ticked
    bool onePc = true;      // B: the one-PC choice
    bool sender = true;     // C: the role, true = sender
    std::string address;    // D: the address text
    std::string port;       // D and E: the port text
};

enum class AssistantAction {
    WriteStartingMode,     // "Settings"/"StartingMode" = 1, and no assistant at the next start
    PresetOnePcChoice,     // B's choice = the one-PC answer kept so far
    NewWithoutSavePrompt,  // New without the save question
    ReceiverSetup,         // receiver rows 1 (TCP) and 2 (UDP) on the port, tab 2, receiving
    SenderSetup,           // sender #1 TCP 200 kb/s and #2 UDP 100 kb/s, tab 1, Start All
    ReceiverReadyMessage,  // message 252
};

// The answers that outlast a dialog (m_bOnePc, m_GettingStartedRole).
struct AssistantChoices {
    bool onePc = false;
    bool sender = true;
};

struct AssistantTransition {
    AssistantStep next = AssistantStep::End;
    std::vector<AssistantAction> actions;  // in order, before `next` shows
};

// One move of the assistant: `answer` is what the dialog of `step` gave back; `choices` takes
// the one-PC choice (B) and the role (C).
AssistantTransition advanceAssistant(AssistantStep step, const AssistantAnswer& answer, AssistantChoices& choices);
