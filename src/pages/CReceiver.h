// The receiver page (dialog 130): the 16 receiver connection rows with their listening port and
// protocol, accepted remote address, interface, working mode and statistics row; starting and
// stopping the receiver and its statistics export. GUI thread, except the operations marked
// "any thread", which do their state part at once and queue their widget part.
#pragma once
#include "pages/AddressPage.h"
#include "pages/ReceiverPageLink.h"

#include <QPointer>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class CMyComboBox;
class CMyEdit;
class CMyListCtrl;
class CxSkinButton;
class CGradientProgressCtrl;
class AddressHistory;
class QPushButton;
class QTimer;
class RuntimeStatisticsRows;

// 1 while rows may be copied and the header menus work (0 while receiving).
extern std::atomic<std::uint8_t> g_bReceiverRowCopyEnabled;

class CReceiver final : public AddressPage, public ReceiverPageLink {
    Q_OBJECT
public:
    explicit CReceiver(QWidget* parent = nullptr);
    ~CReceiver() override;

    // ---- Rows and their checks ----
    void UpdateFromConfig();
    void CheckConnection(int row, bool force) override;
    void checkRow(int row, bool force) override { CheckConnection(row, force); }
    void UpdateStartStopButtons();

    // ---- Statistics ----
    void RefreshStatistics();
    // Any thread. `callAccepted` is the value the caller saw (-1: read the record now).
    void RefreshConnection(int row, int callAccepted = -1) override;
    void OnResetDisplay();

    // ---- Start and stop ----
    void OnStartReceiving();
    void OnStopReceiving();
    void StartIfDefined();
    // OnStartReceiving in pieces for a caller on another thread: Begin, then for each row i
    // StartRow (true: wait with waitReceiverAcknowledge on the caller's thread, then FinishRow),
    // then End. GUI thread each.
    void BeginStartReceiving();
    bool StartRow(int i);
    void FinishRow(int i, bool seen);
    void EndStartReceiving();
    // Waits for row i's acknowledgement keeping the window drawn (no user input). 1 or 0.
    int WaitStartAcknowledge(int i);

    // ---- Export ----
    // Any thread: 0 disabled, 1 enabled, 2 running (only while exporting), 3 stopped (only while
    // not exporting); a state whose condition fails changes nothing.
    void SetExportState(int state) override;
    void UpdateExportButtons();
    void OnExportStart();
    void OnExportStop() override;
    void OnExportParameters();

    // ---- Row operations ----
    void OnRowButton(int n);
    void OnProtocolChanged(int n);
    void OnPortChanged(int n);
    void OnWorkingModeChanged(int n);
    void EditConnectionInterface(int n);
    void UpdateRowButtonTip(int n);

    // ---- Edit commands ----
    void CopyAddressToAll() override;
    void IncreaseAllPorts() override;
    void DecreaseAllPorts() override;
    void IncreaseUdpPorts() override;
    void DecreaseUdpPorts() override;
    void IncreaseTcpPorts() override;
    void DecreaseTcpPorts() override;
    void SelectUdpForAll() override;
    void SelectTcpForAll() override;

    // ---- State ----
    std::atomic<std::uint8_t> m_bReceiving{0};
    std::atomic<std::uint8_t> m_bExporting{0};
    std::uint8_t m_bStartButtonsLive = 1;
    std::int32_t m_LastExportResult = 0;
    std::atomic<std::int32_t> m_ExportState{0};  // the state shown (SetExportState)

    // Controls (tests and the gallery read them).
    std::array<CMyEdit*, kConnectionCount> m_edtPort{};
    std::array<CMyComboBox*, kConnectionCount> m_cboProtocol{};
    std::array<CMyComboBox*, kConnectionCount> m_cboMode{};
    std::array<CxSkinButton*, kConnectionCount> m_btnRow{};
    std::array<CxSkinButton*, kConnectionCount> m_btnInterface{};
    CMyListCtrl* m_StatsList = nullptr;
    CxSkinButton* m_btnStartReceiving = nullptr;
    CxSkinButton* m_btnStopReceiving = nullptr;
    QPushButton* m_btnResetDisplay = nullptr;
    QPushButton* m_btnExportParameters = nullptr;
    QPushButton* m_btnExportStart = nullptr;
    CxSkinButton* m_btnExportStop = nullptr;
    QPushButton* m_btnChooseColumns = nullptr;
    CMyEdit* m_ExportStatus = nullptr;
    CGradientProgressCtrl* m_ExportProgress = nullptr;

protected:
    bool rowCopyActive() const override { return g_bReceiverRowCopyEnabled.load() != 0; }
    bool headerToolsActive() const override { return rowCopyActive(); }
    void copyRow(int from, int to) override;
    std::string portFieldText(int n) const override;
    int labelId(int n) const override { return 1740 + n; }
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildControls();
    void connectRows();
    void applyExportState();
    void setRowEditable(int n, bool editable);
    void interfaceTip(int n);
    void portCommand(int command);
    // OnPortChanged's work, the field judged as when the focus goes to `newFocus` (nullptr: now).
    void portChanged(int n, QWidget* newFocus);
    // Row n's port field shows the record's port as the program writes it (a load, New, a bulk
    // command, a row copy): the record's port and portInvalid and the field's mark then follow
    // the text, as after the user's edit.
    void showRecordPort(int n);
    void writePageState(int n);
    void OnExportTimer();
    void refreshSenderStatistics();

    std::unique_ptr<AddressHistory> m_History;
    std::unique_ptr<RuntimeStatisticsRows> m_Rows;
    QTimer* m_ExportTimer = nullptr;
};

// The receiver page's control ids of row n (0..15).
namespace receiverids {
int address(int n);
int port(int n);
int protocol(int n);
int mode(int n);
int rowButton(int n);
int rowNumber(int n);
}  // namespace receiverids
