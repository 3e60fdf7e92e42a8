// Dialog 141, "Stack Parameters": the TCP receive window and SACK of the system's TCP/IP stack.
// Where the platform does not let the program edit the stack (Caps().tcpStackEditing off) the
// values are neither read nor written; the dialog still keeps the working values and asks for
// a restart after a change. GUI thread.
#pragma once
#include <QDialog>
#include <cstdint>

class CMyEdit;
class QCheckBox;
class QPushButton;

class CConfigTcpip : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWindowBox = 2010;
    static constexpr int kWindowSize = 16373;
    static constexpr int kSack = 1995;
    static constexpr std::int64_t kMinWindow = 1'024;
    static constexpr std::int64_t kMaxWindow = 1'073'741'823;

    explicit CConfigTcpip(QWidget* parent = nullptr);

    // Read and write the stack values: nothing on a platform that does not edit them.
    virtual void ReadStackParameters();
    virtual void WriteStackParameters();

    void OnWindowBox();
    void OnOK();

    QPushButton* okButton() const { return m_ok; }

private:
    void OnInitDialog();
    void setRangeCheck(bool on);
    void updateOk();

    QCheckBox* m_windowBox = nullptr;
    CMyEdit* m_window = nullptr;
    QCheckBox* m_sack = nullptr;
    QPushButton* m_ok = nullptr;
};
