// The Getting Started assistant: its dialogs in the order of the flow, then the set-up actions
// on the main dialog's pages. GUI thread.
#pragma once
#include "mainwindow/GettingStartedFlow.h"

#include <string>

class CFlowmillApp;
class CFlowmillDlg;

// Shows the assistant's dialogs (the Qt ones, or a script in tests).
class AssistantDialogs {
public:
    virtual ~AssistantDialogs() = default;
    // Shows the dialog of `step` modally and tells what it gave back.
    virtual AssistantAnswer run(AssistantStep step) = 0;
    // Sets the one-PC choice of step 1 before it shows again.
    virtual void presetOnePcChoice(bool onePc) = 0;
};

// The assistant's actions on the program (the main dialog's pages, a recorder in tests).
class AssistantHost {
public:
    virtual ~AssistantHost() = default;
    virtual void writeStartingMode() = 0;
    virtual void newWithoutSavePrompt() = 0;
    // Receiver rows 1 (TCP) and 2 (UDP) on `port`, tab 2, the receiver started.
    virtual void receiverSetup(const std::string& port) = 0;
    // Sender #1 (TCP, 200 kb/s) and #2 (UDP, 100 kb/s) to `address`:`port`, tab 1, Start All.
    virtual void senderSetup(const std::string& address, const std::string& port) = 0;
    // Message 252: this PC is ready to receive.
    virtual void receiverReadyMessage() = 0;
};

// Runs the assistant from its first dialog to its end. `app` gives and keeps m_bOnePc and
// m_GettingStartedRole, and takes m_bSkipGettingStarted when StartingMode is written.
void runAssistant(AssistantDialogs& dialogs, AssistantHost& host, CFlowmillApp& app);

// The assistant on the main dialog, as the start-up actions offer it.
void RunGettingStarted(CFlowmillDlg& dlg);

// Help menu "Getting Started (IPv4) ..." (command 32800): the assistant with the "Don't show"
// box disabled, then the end of every command (started, not busy).
void OnGettingStarted(CFlowmillDlg& dlg);

// Message 252 of the assistant.
inline constexpr const char* kReceiverReadyText =
    "Now, your PC #2 is ready to receive traffic. Please, go to PC #1 to set up and start the Flowmill V2 Sender.";
