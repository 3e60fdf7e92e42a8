/*
 * Starts from the default context and changes what a local TCP transfer needs: a receiver and a
 * sender row sharing one port, plus both exports when a folder is named. exportConnection fills
 * either export block from the side and row it is given.
 */
#include "core/LoopbackContext.h"

#include "core/Context.h"

#include <cstdio>
#include <cstring>

namespace {

void exportConnection(ExportSettings& e, const std::string& path, bool receiverSide, int row) {
    e.defined = 1;
    e.enabled = 1;
    e.anyConnection = 1;
    e.anyStatistic = 1;
    e.receiverSide = receiverSide ? 1 : 0;
    // A path longer than the field is cut, and the text still ends in a zero.
    std::snprintf(e.fileName, sizeof e.fileName, "%s", path.c_str());
    e.connection[row] = 1;
    std::memset(e.statistic, 1, sizeof e.statistic);
}

}  // namespace

ContextBlock MakeLoopbackContext(std::uint16_t port, const std::string& exportFolder, int senderRow) {
    // Replaced before any indexing, so the export below selects the same row.
    if (senderRow < 0 || senderRow >= kConnectionCount) senderRow = 0;
    ContextBlock b = MakeDefaultContext();
    ConnectionConfig& r = b.receiver[0];
    r.port = port;
    r.protocol = static_cast<std::int32_t>(TrafficProtocol::Tcp);
    ConnectionConfig& s = b.sender[senderRow];
    std::snprintf(s.address, sizeof s.address, "127.0.0.1");
    s.port = port;
    s.protocol = static_cast<std::int32_t>(TrafficProtocol::Tcp);
    if (!exportFolder.empty()) {
        exportConnection(b.senderExport, exportFolder + "/sender-export.txt", false, senderRow);
        exportConnection(b.receiverExport, exportFolder + "/receiver-export.txt", true, 0);
    }
    return b;
}
