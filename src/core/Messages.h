// Texts of the string table by number, and where a message goes: a message box (shown by
// the sink the main window installs), the side's last error of a scenario, or the event log.
// Any thread; the sink is called on the caller's thread.
#pragma once
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

// The string-table text of `id`, or "" for an id this table does not hold.
const char* MessageText(int id);

enum class MessageIcon { Error, Warning, Question, Information };

// Where a message raised by an operation goes.
enum class MessageRoute {
    Box,            // message box with the product caption
    SideError,      // the side's last error text of the running scenario
    EventLog,       // the system log only
    TraceEventLog,  // a level-1 trace line, then the system log
};

// Routing of context-load failures: A is the file-size refusal (155), B the unknown version
// (156) and the unreadable file (163). Pure.
enum class LoadFailureKind { A, B };
MessageRoute routeLoadFailure(LoadFailureKind kind, bool interactive, bool scenarioRunning,
                              bool partial);

// Shows a message box; installed by the main window, a recorder in tests. Without a sink the
// text goes to the trace at level 1.
using MessageBoxSink = std::function<void(const std::string& text, MessageIcon icon)>;
void SetMessageBoxSink(MessageBoxSink sink);

// Questions: the buttons offered and the answer given.
enum class MessageButtons { YesNo, YesNoCancel };
enum class MessageAnswer { Yes, No, Cancel };

// Asks a question in a message box with the product caption and waits for the answer;
// installed by the main window, a scripted answerer in tests. Called on the GUI thread.
using MessageQuestionSink =
    std::function<MessageAnswer(const std::string& text, MessageIcon icon, MessageButtons buttons)>;
void SetMessageQuestionSink(MessageQuestionSink sink);

// Asks `text` with `buttons`. Without a sink nobody can answer: the text goes to the trace at
// level 1 and the answer is the one that changes nothing (No, or Cancel when offered).
MessageAnswer AskQuestion(const std::string& text, MessageButtons buttons,
                          MessageIcon icon = MessageIcon::Question);

// Delivers `text` by `route`; `senderSide` chooses the side's error text (cut to 254
// characters).
void DeliverMessage(MessageRoute route, const std::string& text, MessageIcon icon,
                    bool senderSide);

// A chosen file name of `bytes` bytes (as stored) for a field that holds `fieldBytes`: true when
// it does not fit, after a warning box that says so; the caller then keeps the field as it was.
bool RefuseLongName(std::size_t bytes, std::size_t fieldBytes);

// The lock of the two last-error texts (CFlowmillApp::m_SenderAutomationError and
// m_ReceiverAutomationError): DeliverMessage holds it while it writes one, a reader that empties
// a text holds it around the read and the emptying. Any thread.
std::mutex& AutomationErrorLock();
// The side's last-error text, emptied under the lock: a text is returned once. Any thread.
std::string TakeAutomationError(bool senderSide);
