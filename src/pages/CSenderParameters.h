// The sender "Parameters" page (dialog 132): the 16 sender connection rows (destination address,
// port and protocol, the file that receives the data coming back, the traffic generator, the
// On/Off choice of the Automatic mode) and the Unitary / Automatic mode switch. GUI thread,
// except EnableConnectionRow, EnableIdleRows, enableModeRadios and enableAutoParameters, which
// any thread may call: they store their state at once and redraw the controls from the current
// state on the GUI thread.
#pragma once
#include "pages/AddressPage.h"
#include "pages/SenderParametersLink.h"

#include <array>
#include <atomic>
#include <memory>

class AddressHistory;
class CMyButton;
class CMyComboBox;
class CMyEdit;
class CMyListCtrl2;
class CxSkinButton;
class QPushButton;

class CSenderParameters final : public AddressPage, public SenderParametersLink {
    Q_OBJECT
public:
    explicit CSenderParameters(QWidget* parent = nullptr);
    ~CSenderParameters() override;

    // The mode bracket beside the On/Off column, left of "[P]": the program puts it on the page
    // over this rectangle (dialog units); the mode radios repaint it.
    static constexpr int kIdModeBracket = 1389;
    static constexpr int kBracketLeft = 543, kBracketTop = 34, kBracketWidth = 9, kBracketHeight = 218;

    // ---- Rows and their checks ----
    void UpdateFromConfig();
    void CheckConnection(int row, bool force) override;
    void checkRow(int row, bool force) override { CheckConnection(row, force); }

    // ---- Any thread ----
    void EnableConnectionRow(int row, bool enable) override;
    void EnableIdleRows(bool unitary) override;
    void enableModeRadios(bool enable) override;
    void enableAutoParameters(bool enable) override;
    void showWaitCursor(bool on) override;

    // ---- Mode ----
    void OnUnitaryMode();
    void OnAutomaticMode();

    // ---- Row operations ----
    void SetPingMode(int n, bool on);
    void ShowGeneratorType(int n);
    void BrowseReceivedDataFile(int n);
    void EditConnectionInterface(int n);
    void EditGeneratorParameters(int n);
    void OnOnOffChanged(int n);
    void OnFileNameKillFocus(int n);
    void OnFileNameChanged(int n);
    void OnPortChanged(int n);
    void OnProtocolChanged(int n);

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

    // Controls (tests and the gallery read them).
    std::array<CMyEdit*, kConnectionCount> m_edtPort{};
    std::array<CMyEdit*, kConnectionCount> m_edtFileName{};
    std::array<CMyEdit*, kConnectionCount> m_edtGenerator{};
    std::array<CMyComboBox*, kConnectionCount> m_cboProtocol{};
    std::array<CMyComboBox*, kConnectionCount> m_cboOnOff{};
    std::array<QPushButton*, kConnectionCount> m_btnBrowse{};
    std::array<QPushButton*, kConnectionCount> m_btnParameters{};
    std::array<CxSkinButton*, kConnectionCount> m_btnInterface{};
    QPushButton* m_btnAutoParameters = nullptr;
    CMyButton* m_radUnitary = nullptr;
    CMyButton* m_radAutomatic = nullptr;
    CMyListCtrl2* m_lstFiles = nullptr;
    CMyListCtrl2* m_lstGenerator = nullptr;

protected:
    bool rowCopyActive() const override { return true; }
    bool headerToolsActive() const override { return m_bCopyToolsEnabled.load() != 0; }
    void copyRow(int from, int to) override;
    std::string portFieldText(int n) const override;
    int labelId(int n) const override { return 1214 + n; }

private:
    void buildControls();
    void connectRows();
    // Draws row n and the page's mode controls from the current state. GUI thread.
    void applyRow(int n);
    void applyModeControls();
    void applyHeaderTips();
    // Runs `job` now on the GUI thread, or queues it there.
    void onGui(std::function<void()> job);
    void portCommand(int command);
    // OnPortChanged's work, the field judged as when the focus goes to `newFocus` (nullptr: now).
    void portChanged(int n, QWidget* newFocus);
    void refreshStatisticsRow(int n);
    void interfaceTip(int n);
    void showIdleLayoutOnStatistics(bool unitary);

    std::unique_ptr<AddressHistory> m_History;
    std::array<std::atomic<bool>, kConnectionCount> m_RowEnabled{};
    std::array<std::atomic<bool>, kConnectionCount> m_RowRedrawQueued{};
    std::atomic<bool> m_bModeRadios{true};
    std::atomic<bool> m_bAutoParametersOn{true};
    std::atomic<bool> m_bHeaderTipsOn{true};
};

// The sender parameters page's control ids of row n (0..15).
namespace senderids {
constexpr int address(int n) { return 1237 + n; }
constexpr int port(int n) { return 1253 + n; }
constexpr int protocol(int n) { return 1269 + n; }
constexpr int fileName(int n) { return 1285 + n; }
constexpr int browse(int n) { return 1301 + n; }
constexpr int parameters(int n) { return 1355 + n; }
constexpr int onOff(int n) { return 1372 + n; }
constexpr int interfaceButton(int n) { return 1950 + n; }
constexpr int generator(int n) { return n == 0 ? 1319 : n <= 5 ? 1320 + n : 1324 + n; }
}  // namespace senderids
