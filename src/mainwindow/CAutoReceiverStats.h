// The scenario-mode copy of the receiver page (dialog 230): the 16 receiver rows read-only
// (listening port and protocol, accepted remote address, working mode), the receiver statistics
// table as the receiver page shows it, a red notice and a sweeping progress bar. Shown in tab 2
// while a scenario runs. GUI thread, except FillDialog, UpdateRowStates and UpdateRowState (any
// thread).
#pragma once
#include <QWidget>
#include <array>

class CGradientProgressCtrl;
class CMyEdit;
class CMyListCtrl;
class CMyListCtrl2;
class QLabel;
class QTimer;

class CAutoReceiverStats : public QWidget {
    Q_OBJECT
public:
    explicit CAutoReceiverStats(QWidget* parent = nullptr);
    ~CAutoReceiverStats() override;

    // Copies all 16 receiver rows from the connection records, the rows' address states and the
    // receiver page's mode choices, then sets the statistics columns up again. Any thread: off the
    // GUI thread it queues itself and reads the plain data when it runs.
    void FillDialog();
    // Greys the row fields while the receiver runs, enables them otherwise. Any thread, as above.
    void UpdateRowStates();
    // The same for all 16 rows, whatever `i` is (the receiver page calls it per row).
    void UpdateRowState(int i);

    static constexpr int kWidthDu = 571;
    static constexpr int kHeightDu = 286;
    static constexpr int kTimerId = 2;

    // Controls (tests and the gallery read them).
    std::array<QLabel*, 16> m_lblConnection{};
    std::array<CMyEdit*, 16> m_edtPort{};
    std::array<CMyEdit*, 16> m_edtAddress{};
    std::array<CMyEdit*, 16> m_edtProtocol{};
    std::array<CMyEdit*, 16> m_edtMode{};
    std::array<QLabel*, 5> m_lblHeading{};
    CGradientProgressCtrl* m_Progress = nullptr;
    CMyListCtrl* m_StatsList = nullptr;
    CMyListCtrl2* m_lstRows = nullptr;
    CMyListCtrl2* m_lstMode = nullptr;
    CMyListCtrl2* m_lstAddress = nullptr;
    QLabel* m_lblNotice = nullptr;
    QTimer* m_timer = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildControls();
    void OnTimer();
};

// The view while it exists (null before its creation step and after it is destroyed).
extern CAutoReceiverStats* pCAutoReceiverStats;
