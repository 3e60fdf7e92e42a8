/*
 * Builds a result record from a code by looking up its row, whose source decides where the message
 * comes from: a fixed text, a side's stored error, or a list of the connections marked in the
 * input tables. The status is written first, then the message through setMessage, which cuts it to
 * the field and terminates it. The only input that changes is a stored error, emptied once it has
 * been copied.
 */
#include "automation/AutomationResultText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Which connections a list text names, or which last-error text it returns.
enum class ResultSource { Fixed, SenderError, ReceiverError, SenderState1, SenderState2, SenderState3, ReceiverFlag };

struct ResultText {
    std::int32_t code;
    char status;
    const char* first;  // the whole text, or the words before the list
    // Read for the list sources only, and not for code 32, whose ending depends on how many
    // connections are listed.
    const char* rest;   // after the list
    ResultSource source;
};

using S = ResultSource;

// The codes have gaps (3 and 9 have no row), so rows are found by their `code` field, not by
// position. Their order is free, but a code entered twice would only ever give its first row.
constexpr ResultText kResults[] = {
    {1, '2', "Error: The Local IPv4 address you specified was not found", "", S::Fixed},
    {2, '2', "Error: The Local IPv6 address you specified was not found", "", S::Fixed},
    {4, '2', "", "", S::SenderError},
    {5, '2', "", "", S::ReceiverError},
    {6, '2', "Error: can't set the export statistics parameters for the Sender part (at least one connection is running).", "", S::Fixed},
    {7, '2', "Error: can't set the export statistics parameters for the Receiver part (the Receiver is running).", "", S::Fixed},
    {8, '1', "Warning: The statistics export is already activated.", "", S::Fixed},
    {10, '1', "Warning: The export process for statistics is already stopped.", "", S::Fixed},
    {15, '1', "Warning: The export process for statistics is already stopped.", "", S::Fixed},
    {16, '2', "Error: can't create/open the Sender statistics file.", "", S::Fixed},
    {17, '2', "Error: can't create/open the Receiver statistics file.", "", S::Fixed},
    {18, '2', "Error: the maximal size of the Sender statistics file has been reached.", "", S::Fixed},
    {19, '2', "Error: the maximal size of the Receiver statistics file has been reached.", "", S::Fixed},
    {20, '1', "Warning: Connection(s)", ": invalid IP Address", S::SenderState1},
    {21, '2', "Error: Can't execute this command. The Receiver part is still running", "", S::Fixed},
    {22, '1', "Warning: Can't execute this command. The Receiver part is still running", "", S::Fixed},
    {23, '1', "Warning: Connection(s)", ": invalid IP Address", S::ReceiverFlag},
    {24, '1', "Warning: Connection(s)",
     ": not started. For more information, please see the Receiver Tab of the FlowmillV2 software.", S::ReceiverFlag},
    {25, '2', "Error: no connection can be launched.", "", S::Fixed},
    {26, '1', "Warning: Connections are already stopped", "", S::Fixed},
    {27, '1', "Warning: Connection", ": can't be started.", S::SenderState2},
    {28, '2', "Error: Connection", ": no resource available to start the connection.", S::SenderState2},
    {29, '2', "Error: can't load the context file (at least one connection is running).", "", S::Fixed},
    {30, '1', "Warning on the connection(s)", ": (connection(s) already active).", S::SenderState3},
    {32, '1', "Warning: Connection(s)", "", S::SenderState1},
    {34, '1', "Warning: The receiver is already stopped.", "", S::Fixed},
    {35, '2', "Error: Receiver must be stopped to disable the statistics export.", "", S::Fixed},
    {38, '2', "Error: All connections must be stopped to disable the statistics export.", "", S::Fixed},
};

const ResultText* findResult(std::int32_t code) {
    for (const ResultText& r : kResults)
        if (r.code == code) return &r;
    return nullptr;
}

// The state must match exactly: a connection in state 2 is listed for codes 27 and 28 but not for
// 20, 30 or 32. `i` runs from 0 to 15.
bool marked(const ResultText& r, const AutomationResultInputs& in, int i) {
    switch (r.source) {
    case S::SenderState1: return in.senderState[i] == 1;
    case S::SenderState2: return in.senderState[i] == 2;
    case S::SenderState3: return in.senderState[i] == 3;
    case S::ReceiverFlag: return in.receiverFlag[i] != 0;
    default: return false;
    }
}

void setMessage(AutomationResult& result, const char* text, std::size_t len) {
    // Keeps one byte for the terminating zero, so at most 511 characters of a text survive.
    len = std::min(len, sizeof result.message - 1);
    std::memcpy(result.message, text, len);
    result.message[len] = '\0';
}

// Returns the side's stored text and empties it, so it is never returned twice.
void takeError(AutomationResult& result, std::span<char> error) {
    // An empty span has no first byte, so it must leave before the write to error[0] below.
    if (error.empty()) {
        setMessage(result, "", 0);
        return;
    }
    // The span bounds the length, so a text that fills its buffer without a terminating zero isn't
    // read past the end. The copy has to come before the clearing.
    setMessage(result, error.data(), strnlen(error.data(), error.size()));
    error[0] = '\0';
}

}  // namespace

bool isKnownResultCode(std::int32_t code) { return findResult(code) != nullptr; }

void FillAutomationResult(AutomationResult& result, std::int32_t code, AutomationResultInputs& inputs) {
    const ResultText* r = findResult(code);
    result.status[0] = r ? r->status : '2';
    result.status[1] = '\0';
    result.status[2] = '\0';
    // Code 0 has no row either and would come out as status "2", so success must be dealt with
    // before the call.
    if (!r) {
        setMessage(result, "", 0);
        return;
    }
    if (r->source == S::SenderError) return takeError(result, inputs.senderError);
    if (r->source == S::ReceiverError) return takeError(result, inputs.receiverError);

    std::string text = r->first;
    if (r->source != S::Fixed) {
        int listed = 0;
        for (int i = 0; i < 16; ++i) {
            if (!marked(*r, inputs, i)) continue;
            char entry[8];
            // Connections are numbered from 1 in the text: index 2 gives " #03". An entry is 4
            // characters and a zero, which fits the 8 bytes.
            std::snprintf(entry, sizeof entry, " #%02d", i + 1);
            text += entry;
            ++listed;
        }
        // With indexes 2 and 4 marked, code 32 gives "Warning: Connection(s) #03 #05 are already
        // stopped"; one mark, or none, takes the singular.
        text += code == 32 ? (listed < 2 ? " is already stopped" : " are already stopped") : r->rest;
    }
    setMessage(result, text.data(), text.size());
}
