// String-table texts and message delivery.
#include "core/Messages.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "common/Trace.h"
#include "core/FlowmillApp.h"

namespace {

// Looks up fixed texts by number and hands finished messages to their destination. A caller
// fetches a text, fills in its placeholders where it has them, picks a route and delivers it; the
// box route runs an installed callback, or the trace when none is set. Questions take the same
// path through a second callback and bring an answer back. Two locks split the shared state: one
// covers the callbacks, the other the two error texts kept in the application object.
struct Entry {
    int id;
    // Points at a string literal, so it stays valid for the whole run and nobody frees it.
    const char* text;
};

// The rows are not in number order (248 sits between 151 and 152), so a lookup has to scan and a
// binary search would miss entries. Two numbers may carry the same text, as 127 and 152 do. Texts
// with placeholders, such as 131 with %s then %d, need arguments of those types in that order from
// whoever formats them.
constexpr Entry kTexts[] = {
    {126, "There is a active receiving operation. Wait the end of this operation before changing "
          "any parameter."},
    {127, "A background receiver process can not be interrupted. Please quit and restart "
          "Flowmill V2."},
    {128, "Invalid source port number. The port number must be included between 1 to 65,535."},
    {129, "File transfer aborted: the connection has been closed."},
    {130, "File transfer aborted: connection error."},
    {131, "Can't create Destination file '%s' (err %d)."},
    {132, "File transfer aborted: remote unreachable."},
    {133, "File transfer aborted: resource error."},
    {134, "File transfer aborted: internal error."},
    {135, "File transfer aborted: remote connection closed."},
    {136, "File transfer aborted: inactivity timeout"},
    {137, "Can't send the file."},
    {139, "File transfer aborted: protocol error."},
    {140, "File transfer aborted."},
    {141, "File transfer aborted: Remote file unknown."},
    {142, "File transfer aborted: error when writing the destination file.\n Check if the disk is "
          "not full or not."},
    {143, "The file transfer operation has been done successfully."},
    {144, "The port number defined for the \"File Downloading\" function is already used. Please, "
          "click on \"File Downloading\" in the menu to change this port number in order to enable "
          "this option."},
    {145, "File transfer receiver failed. To enable it, restart the application."},
    {146, "Only one instance of Flowmill V2 can run.\nPlease close the other instance."},
    {147, "Cannot start protection mechanism against multiple instances."},
    {151, "File downloading is in progress. The application can't be closed."},
    {248, "File Downloading and Automation Tool are unavailable with the Multiple-Instance working mode. "
          "You must disable the Multiple-Instance working mode to enable these functionalities. Please, "
          "refer to the User Guide for more information about this working mode."},
    {152, "A background receiver process can not be interrupted. Please quit and restart "
          "Flowmill V2."},
    {153, "You should stop all incoming and outgoing connections before resetting the current "
          "context."},
    {154, "File downloading is in progress. Please retry later."},
    {155, "Invalid context file size."},
    {156, "The file [%s] is not a Flowmill V2 context. The file is unknown."},
    {158, "You should stop all incoming and outgoing connections before openning a context."},
    {159, "Can't create the context file."},
    {160, "Would you like to save the parameters changes?"},
    {157, "A scenario is running. Are you sure you want to close Flowmill V2?"},
    {175, "The system can't provide resource to generate the connection."},
    {176, "Do you want to remove all entries of the AutoComplete lists?"},
    {194, "Clear on stop"},
    {196, "At least one connection is running. Are you sure you want to close Flowmill V2?"},
    {213, "Click to select the network interface and IP Version to use with the connection #%.2d\n"
          "__________________________________________________________________\n"},
    {214, "Export is enabled"},
    {215, "Export is running"},
    {216, "Export is stopped"},
    {217, "Export is disabled"},
    {163, "Flowmill V2 can't read the file [%s]. Returned error: [%s]"},
    {162, "The current packet size is 1,460 Bytes.\nIt's the maximum non fragmented packet size for "
          "IPv4.\nTo continue to send non fragmented packets with IPv6, the maximum size should be "
          "1,440 Bytes.\nWould you like Flowmill V2 changes the packet size to 1,440 Bytes ?"},
    {170, "Flowmill V2 can't provide resource to wait for incoming data"},
    {195, "Parameters"},
    {199, "File not defined"},
    {200, "File defined: %s"},
    {201, "Traffic Generator Parameters"},
    {221, "Click to copy the IP address from connection #01 to all connections"},
    {222, "Click to change the port number easily"},
    {223, "Click to select the same protocol for all connections"},
    {115, "The refresh delay should be included between 1 and 60 seconds."},
    {116, "The sampling delay should be included between 1 and 60 seconds."},
    {117, "The TCP timeout should be included between 1 and 9,999 ms."},
    {118, "The UDP timeout should be included between 1 and 9,999 ms."},
    {120, "TCP Window Size should be included between 1,024 and 1,073,741,823 bytes."},
    {122, "SO_RCVBUF should be included between 1,024 and 6,553,500."},
    {123, "SO_SNDBUF should be included between 0 and 6,553,500."},
    {161, "Flowmill V2 can't find the 'Reruzoziz.exe' file to launch the Automation Tool.\nThe registry may "
          "not contain the up-to-date path to the 'Reruzoziz.exe' file.\n\nLaunch 'Reruzoziz.exe' to upgrade "
          "the registry. The setup has installed this file in the Flowmill V2 directory."},
    {181, "Flowmill V2 can't open the export statistics file '%s'. Export of Statistics has been "
          "aborted."},
    {182, "The export stats file %s has reached the maximum size defined."},
    {191, "Flowmill V2 - Export Receiver Statistics (Application Level)"},
    {192, "Flowmill V2 - Export Sender Statistics (Application Level)"},
    {204, "You should reboot your computer to apply these new parameter's values."},
    {206, "Destination Parameters: IP Address or Host Name"},
    {207, "Destination Parameters: Port"},
    {208, "Destination Parameters: Protocol"},
    {209, "Listening To: Protocol"},
    {210, "Listening To: Port"},
    {211, "Coming From: Remote IP Address or Host Name"},
    {220, "TCP Receive Window Size (1,024 to 1,073,741,823 bytes)"},
    {224, "Enable the export of Sender statistics"},
    {225, "Enable the export of Receiver statistics"},
    {226, "You should restart the Receiver part of Flowmill V2 to take the new sizes into account."},
    {227, "While enabled, the statistics chosen below are appended to the file for the chosen "
          "Sender connections whenever they run."},
    {228, "While enabled, the statistics chosen below are appended to the file for the chosen "
          "Receiver connections whenever they run."},
    {229, "Up to 7 columns can be selected in the \"Sender Traffic + Statistics\" tab."},
    {230, "Up to 5 columns can be selected in the \"Receiver Traffic + Statistics\" tab."},
    {231, "You can't specify the same filename as in the \"Export Sender Statistics\"."},
    {232, "You can't specify the same filename as in the \"Export Receiver Statistics\"."},
    {233, "\"Tx Throughput\": the bit rate sent by the connection, averaged over the averaging window."},
    {234, "\"Tx Pkts Throughput\": the number of packets sent per second, averaged over the averaging window."},
    {235, "\"Tx Volume\": the amount of application data sent since the connection started."},
    {236, "\"Tx Packets\": the number of packets sent since the connection started."},
    {237, "\"Rx Throughput\": the bit rate received by the connection, averaged over the averaging window."},
    {238, "\"Rx Pkts Throughput\": the number of packets received per second, averaged over the averaging window."},
    {239, "\"Rx Volume\": the amount of application data received since the connection started."},
    {240, "\"Remaining Volume\": the amount of data still to send before the connection ends."},
    {241, "\"Volume To Send\": the whole amount of data the connection has to send."},
    {242, "\"RTT\": the mean round-trip time of the packets echoed back by the remote receiver."},
    {243, "\"Jitter\": the mean variation of the delay between the packets received."},
    {244, "\"Seq. Num. Errors\": the number of packets received out of sequence or lost."},
    {245, "\"Data Not Echoed\": the amount of received data that could not be sent back to the sender."},
    {246, "\"Rx Packets\": the number of packets received since the connection started."},
    {247, "\"Jitter\": the mean variation of the round-trip time of the packets echoed back."},
    {61271, "Please, select an interface to use an IPv6 unicast connection."},
    {61273, "You must use the UDP protocol with a multicast address."},
    {61274, "You must use the UDP protocol with a broadcast address."},
    {61282, "You can't use SCTP on both Sender and Receiver Parts at the same time."},
    {61283, "You can't use SCTP with the Automatic Mode."},
    {61284, "You can't use ICMP with the Automatic Mode."},
};

// Guards both callbacks below. It is held just long enough to copy or replace one, not while one
// runs.
std::mutex g_sinkLock;
// Empty until one is installed; DeliverMessage tests for that, because calling an empty
// std::function throws.
MessageBoxSink g_sink;
MessageQuestionSink g_questionSink;

// Guards the two error arrays inside theApp rather than anything declared here. It is separate
// from the callback lock, so storing an error does not wait on a callback being swapped.
std::mutex g_automationErrorLock;

// Taking the array by reference keeps its length in the type, so sizeof gives 255 here; with a
// plain pointer it would give the pointer's size. A new text replaces the previous one, even if
// that was not yet taken.
void setSideError(char (&field)[255], const std::string& text) {
    std::lock_guard lock(g_automationErrorLock);
    // Clears the last byte too, which the copy below does not touch; that byte is what ends a text
    // that fills the field. For a text of 300 characters, 254 are copied and field[254] stays
    // zero.
    std::memset(field, 0, sizeof field);
    std::strncpy(field, text.c_str(), sizeof field - 1);
}

}  // namespace

// The mutex has internal linkage, so code elsewhere reaches it through this reference. It is not
// recursive: a thread holding it must not call TakeAutomationError or deliver by the SideError
// route, since both lock it again.
std::mutex& AutomationErrorLock() { return g_automationErrorLock; }

// Reading and clearing happen under one lock, so an error written by another thread lands either
// before both steps or after them and is not wiped unread. A second call gives an empty string
// until a new error is stored.
std::string TakeAutomationError(bool senderSide) {
    std::lock_guard lock(g_automationErrorLock);
    char (&field)[255] = senderSide ? theApp.m_SenderAutomationError : theApp.m_ReceiverAutomationError;
    // The length is bounded by the array, so the read stops after 255 bytes even if no terminator
    // is found.
    std::string text(field, ::strnlen(field, sizeof field));
    std::memset(field, 0, sizeof field);
    return text;
}

// Scans from the top, so the first row wins if a number appears twice. The text comes back
// unformatted, with its placeholders still in it.
const char* MessageText(int id) {
    for (const Entry& e : kTexts)
        if (e.id == id) return e.text;
    // An unknown number such as 138 gives an empty string rather than null, so the result can be
    // used as a string without a check.
    return "";
}

// The tests run in order of precedence: interactive first, then the scenario. Kind B with
// interactive false goes to TraceEventLog even when scenarioRunning and partial are both true.
MessageRoute routeLoadFailure(LoadFailureKind kind, bool interactive, bool scenarioRunning,
                              bool partial) {
    // The kind matters just here; an interactive failure is routed the same way for A and B.
    if (!interactive) return kind == LoadFailureKind::A ? MessageRoute::EventLog
                                                        : MessageRoute::TraceEventLog;
    // Both flags are needed: a running scenario with partial false still gets the box.
    if (scenarioRunning && partial) return MessageRoute::SideError;
    return MessageRoute::Box;
}

// Passing an empty function brings back the trace fallback. A delivery that has already copied the
// old callback may still run it after this returns, so whatever the callback captures has to
// outlive such a call.
void SetMessageBoxSink(MessageBoxSink sink) {
    std::lock_guard lock(g_sinkLock);
    g_sink = std::move(sink);
}

void SetMessageQuestionSink(MessageQuestionSink sink) {
    std::lock_guard lock(g_sinkLock);
    g_questionSink = std::move(sink);
}

// Blocks for as long as the installed callback takes to answer.
MessageAnswer AskQuestion(const std::string& text, MessageButtons buttons, MessageIcon icon) {
    MessageQuestionSink sink;
    {
        std::lock_guard lock(g_sinkLock);
        // Works on a copy so that the lock is free while the user decides. Holding it would stall
        // other threads' messages, and a callback that itself delivered a box would deadlock.
        sink = g_questionSink;
    }
    if (sink) {
        // The callback takes the icon before the buttons, the reverse of this function's own
        // parameters.
        const MessageAnswer answer = sink(text, icon, buttons);
        // A Yes/No box has no Cancel: a sink that says so anyway is taken as No.
        if (buttons == MessageButtons::YesNo && answer == MessageAnswer::Cancel) return MessageAnswer::No;
        return answer;
    }
    WriteTraceText(TraceLevel::General, text.c_str());
    return buttons == MessageButtons::YesNoCancel ? MessageAnswer::Cancel : MessageAnswer::No;
}

// Compares the two sizes as given, so the caller must count a terminator in both or in neither.
bool RefuseLongName(std::size_t bytes, std::size_t fieldBytes) {
    // An exact fit is accepted: with a field of 259, a name of 259 bytes passes and one of 260 is
    // refused.
    if (bytes <= fieldBytes) return false;
    // Large enough for the worst case: 67 fixed characters, two 20-digit numbers and the
    // terminator come to 108 bytes.
    char text[160];
    std::snprintf(text, sizeof text, "This file name is too long: it takes %zu bytes and at most %zu bytes fit.", bytes,
                  fieldBytes);
    // The final argument has no effect here, because the side is read just for the SideError
    // route.
    DeliverMessage(MessageRoute::Box, text, MessageIcon::Warning, true);
    return true;
}

// The icon matters to the Box route and the side to SideError; the other routes ignore both.
void DeliverMessage(MessageRoute route, const std::string& text, MessageIcon icon,
                    bool senderSide) {
    // Each of the four routes has its case and there is no default, so a route added to the enum
    // delivers nothing until it gets one here.
    switch (route) {
    case MessageRoute::Box: {
        MessageBoxSink sink;
        {
            std::lock_guard lock(g_sinkLock);
            // Copied out and called after the lock is released, for the same reasons as in
            // AskQuestion.
            sink = g_sink;
        }
        if (sink) sink(text, icon);
        else WriteTraceText(TraceLevel::General, text.c_str());
        break;
    }
    case MessageRoute::SideError:
        // Both arms are 255-character arrays, so the choice stays a reference to the real field
        // and the write reaches theApp directly.
        setSideError(senderSide ? theApp.m_SenderAutomationError
                                : theApp.m_ReceiverAutomationError, text);
        break;
    // Differs from EventLog by the trace line, which is written first.
    case MessageRoute::TraceEventLog:
        WriteTraceText(TraceLevel::General, text.c_str());
        MyReportEvent(text.c_str());
        break;
    case MessageRoute::EventLog:
        MyReportEvent(text.c_str());
        break;
    }
}
