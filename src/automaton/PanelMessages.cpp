/*
 * Gives the parameter panels their message texts, reads numbers out of typed text, and converts
 * sixteen check boxes to and from a record's 32-bit flags. The functions share no state and depend
 * only on their arguments. The message texts are string literals, so a returned pointer stays
 * valid and is not to be freed.
 */
#include "automaton/PanelMessages.h"

#include <climits>
#include <cstdint>

namespace reruzoziz {

const char* panelMessageText(int id) {
    switch (id) {
    case kMsgMaxFiveItems: return "You can't specify more than 5 items.";
    case kMsgMaxSevenItems: return "You can't specify more than 7 items.";
    case kMsgSelectConnection: return "You must select at least one connection";
    case kMsgMaxSizeInteger: return "Note: the max size must be an integer bigger than 0.";
    case kMsgRegisterIncomplete:
        return "You must specify a filename, a max size and select at least one connection and data types to export.";
    case kMsgContextExtension:
        return "Note: the context files of the Flowmill V2 application have the \".ctx\" extension.";
    case kMsgContextFileName: return "Please specify a filename as context file.";
    case kMsgCounter: return "Counter must be an integer bigger than 0.";
    case kMsgSetConnectionsEmpty:
        return "You must specify at least one parameter among Protocol,Port, Receiving Mode and IP Address.";
    case kMsgPort: return "Use an integer between 1 and 65535 to specify the port number.";
    case kMsgRefreshTime: return "Use an integer between 1 and 60 to specify the refresh time.";
    case kMsgSamplingPeriod: return "Use an integer between 1 and 60 to specify the throughput sampling period.";
    case kMsgVolumeMissing: return "You must specify a data volume to generate on the connection(s).";
    case kMsgVolumeZero: return "The data volume must be bigger than 0.";
    case kMsgDurationZero: return "The duration must be bigger than 0.";
    case kMsgThroughputMissing: return "You must specify a mean throughput to generate on the connection(s).";
    case kMsgThroughputZero: return "The mean throughput must be bigger than 0.";
    case kMsgPacketSize: return "Use an integer between 1 and 65535 to specify the packet size.";
    case kMsgInterPacketDelay: return "The inter packet delay must be a positive integer or 0 (no delay).";
    case kMsgAbsorberFile: return "Specify the Absorber File";
    case kMsgEchoerFile: return "Specify the Echoer File";
    // Linux programs carry no ".exe": the check asks for an executable file instead.
    case kMsgExternalExecutable: return "Note: the external application of Flowmill V2 should be an executable file.";
    case kMsgSelectColumn: return "You must select at least one statistic column.";
    case kMsgCommandLine: return "You must specify a command line";
    case kMsgNameTooLong: return "This file name or command line is too long: it can take at most 255 bytes.";
    case kMsgSenderColumnsNote:
        return "You can select up to 7 columns in the \"Sender Traffic + Statistics\" tab.";
    case kMsgReceiverColumnsNote:
        return "You can select up to 5 columns in the \"Receiver Traffic + Statistics\" tab.";
    default: return "";
    }
}

// Scans once from left to right and stops at the first character that doesn't fit, so trailing
// text is ignored: " 12ab" gives 12. An empty field and a typed 0 both give 0; a caller that must
// tell them apart has to look at the text itself.
int fieldValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    // Steps over one sign of either kind, but only '-' sets the flag. A second sign ends the
    // number before its first digit, so "+-5" gives 0.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // 64 bits leave room for one digit too many: the value is at most INT_MAX before each step, so
    // times ten plus nine still fits.
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Returning here also ends the growth of the value, however long the text is.
        // "-2147483648" leaves through this line too, and INT_MIN is its exact value.
        if (value > INT_MAX) return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

bool anyChecked(const ConnectionBoxes& boxes) {
    for (const bool b : boxes)
        if (b) return true;
    return false;
}

void writeConnections(const ConnectionBoxes& boxes, std::int32_t (&connection)[16]) {
    // Writes all 16 elements, so flags left from an earlier fill are cleared.
    for (std::size_t i = 0; i < boxes.size(); ++i) connection[i] = boxes[i] ? 1 : 0;
}

ConnectionBoxes readConnections(const std::int32_t (&connection)[16]) {
    ConnectionBoxes boxes{};
    // Only an exact 1 counts, as in the line text's connection list. A stored 2 reads as unchecked
    // and becomes 0 once the boxes are written back.
    for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i] = connection[i] == 1;
    return boxes;
}

}  // namespace reruzoziz
