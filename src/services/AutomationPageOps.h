// What the automation command handlers ask of the connection pages, the scenario views and the
// program, and the plain data they read and write. The program installs the Qt side (each page
// operation runs on the GUI thread and returns after it ran); tests pass fakes. The handlers call
// every operation from a server call thread.
#pragma once
#include "core/AddressRowState.h"
#include "core/ContextBlock.h"
#include "engine/stats/ReceiverRuntimeRecord.h"
#include "engine/stats/SenderRuntimeRecord.h"

#include <array>
#include <cstdint>
#include <string>

class InterfaceSource;

// Operations both sides have, on that side's pages.
class SidePageOps {
public:
    virtual ~SidePageOps() = default;
    // Waits until the pages exist; false when the program began to close first.
    virtual bool waitPagesReady() = 0;
    // One 500 ms step of an unlimited wait; false once the program began to close (the wait ends).
    virtual bool pause() = 0;
    // The side's context command: New of that side (`newContext`) or a partial load of `path`.
    // Returns the side's last-error text, emptied: "" when it worked.
    virtual std::string loadContext(const std::string& path, bool newContext) = 0;
    // The statistics tables' columns rebuilt from the block (page and scenario view).
    virtual void setupColumns() = 0;
    // The row's interface display refreshed (RefreshConnectionRow).
    virtual void refreshInterface(int cnx) = 0;
    // The read-only scenario view refilled from the records (FillDialog).
    virtual void fillView() = 0;
    // The side's export: running flag, the Start button's result (0 or the side's open-failure
    // and size codes), Start, Stop, and the shown state (SetExportState).
    virtual bool exportRunning() = 0;
    virtual std::int32_t lastExportResult() = 0;
    virtual void exportStart() = 0;
    virtual void exportStop() = 0;
    virtual void setExportState(int state) = 0;
    // Selects entry `entry` of the row's protocol list.
    virtual void selectProtocol(int cnx, int entry) = 0;
};

class SenderPageOps : public SidePageOps {
public:
    virtual void unitaryMode() = 0;                                  // CSenderParameters::OnUnitaryMode
    // The row's address field shows `host` (already in the record); the row is checked again and
    // its statistics row refreshed.
    virtual void showAddress(int cnx, const std::string& host) = 0;
    virtual void showPort(int cnx, std::int32_t port) = 0;            // the row's port field
    virtual void setPingMode(int cnx, bool ping) = 0;                  // CSenderParameters::SetPingMode
    virtual void setRunDuration(int cnx, std::int32_t seconds) = 0;    // 0: no limit
    virtual bool isStartable(int cnx) = 0;                             // IsSenderCnxStartable
    // Starts or stops one connection: 0, 27 (no acknowledgement) or 28 (no thread).
    virtual int startStopConnection(int cnx) = 0;
    virtual void refreshConnection(int cnx) = 0;  // statistics page row and scenario view row
    virtual void stopAll() = 0;                   // CSenderStatistics::OnStopAll
};

class ReceiverPageOps : public SidePageOps {
public:
    virtual bool receiving() = 0;                       // CReceiver::m_bReceiving
    virtual void updateFromConfig() = 0;                 // the rows refilled from the records
    virtual void checkConnection(int cnx) = 0;           // CReceiver::CheckConnection
    virtual void selectMode(int cnx, int mode) = 0;      // the row's working-mode list
    // OnStartReceiving: returns when each started row acknowledged or timed out.
    virtual void startReceiver() = 0;
    virtual void stopReceiver() = 0;                     // OnStopReceiving
    virtual void updateViewRowStates() = 0;              // CAutoReceiverStats::UpdateRowStates
};

// The plain data the handlers act on: the program's globals, or a test's own.
struct AutomationData {
    ContextBlock& context;
    std::array<SenderRuntimeRecord, kConnectionCount>& senderRecords;
    std::array<ReceiverRuntimeRecord, kConnectionCount>& receiverRecords;
    std::array<AddressRowState, kConnectionCount>& senderRows;
    std::array<AddressRowState, kConnectionCount>& receiverRows;
    // The handlers' per-connection tables read by the result texts (g_SenderCommandState,
    // g_ReceiverCommandFlag).
    std::array<std::int32_t, kConnectionCount>& senderState;
    std::array<std::uint8_t, kConnectionCount>& receiverFlag;
    const InterfaceSource& interfaces;
    bool binaryUnits = false;  // g_BinaryUnits at the call
};

// The program's data (g_Context, the runtime records, the address rows, the two tables, the
// system's interfaces, g_BinaryUnits). Any thread.
AutomationData programAutomationData();

// g_SenderCommandState and g_ReceiverCommandFlag: the last command's marks per connection.
extern std::array<std::int32_t, kConnectionCount> g_SenderCommandState;
extern std::array<std::uint8_t, kConnectionCount> g_ReceiverCommandFlag;
