// The scenario-mode copy of the sender pages (dialog 229): the 16 sender rows read-only
// (address, port, protocol, traffic generator), the sender statistics table as the sender
// statistics page shows it, a red notice and a sweeping progress bar. Shown in tab 1 while a
// scenario runs. GUI thread, except FillDialog and UpdateConnectionRow (any thread).
#pragma once
#include <QWidget>
#include <array>

class CGradientProgressCtrl;
class CMyEdit;
class CMyListCtrl;
class CMyListCtrl2;
class QLabel;
class QTimer;

class CAutoSenderStats : public QWidget {
    Q_OBJECT
public:
    explicit CAutoSenderStats(QWidget* parent = nullptr);
    ~CAutoSenderStats() override;

    // Copies all 16 sender rows from the connection records and the rows' address states, then
    // sets the statistics columns up again. Any thread: off the GUI thread it queues itself and
    // reads the records when it runs.
    void FillDialog();
    // Copies the address and port of row i (0..15; others ignored). Any thread, as FillDialog.
    void UpdateConnectionRow(int i);

    static constexpr int kWidthDu = 571;
    static constexpr int kHeightDu = 286;
    static constexpr int kTimerId = 1;

    // Controls (tests and the gallery read them).
    std::array<QLabel*, 16> m_lblConnection{};
    std::array<CMyEdit*, 16> m_edtAddress{};
    std::array<CMyEdit*, 16> m_edtPort{};
    std::array<CMyEdit*, 16> m_edtProtocol{};
    std::array<CMyEdit*, 16> m_edtMode{};
    std::array<QLabel*, 7> m_lblHeading{};
    CGradientProgressCtrl* m_Progress = nullptr;
    CMyListCtrl* m_StatsList = nullptr;
    CMyListCtrl2* m_lstRows = nullptr;
    CMyListCtrl2* m_lstMode = nullptr;
    QLabel* m_lblNotice = nullptr;
    QTimer* m_timer = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildControls();
    void OnTimer();
    // Row i's address field red or navy by the parameters page's marks.
    void applyAddressColour(int i);
};

// The view while it exists (null before its creation step and after it is destroyed).
extern CAutoSenderStats* pCAutoSenderStats;

// The control ids of row n's fields (0..15).
namespace autosenderids {
constexpr int label(int n) { return 1404 + n; }
constexpr int address(int n) { return 1424 + n; }
constexpr int port(int n) { return 1440 + n; }
constexpr int protocol(int n) { return 1269 + n; }
constexpr int mode(int n) { return n == 0 ? 1319 : n <= 5 ? 1320 + n : 1324 + n; }
}  // namespace autosenderids
