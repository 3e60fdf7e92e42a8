// The five dialogs of the Getting Started assistant, created once per run of the assistant so
// that Back finds their last choices; each initialises its controls again at every showing.
// GUI thread.
#pragma once
#include "mainwindow/AssistantDialog.h"

#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

class CEnhMetaFileCtrl;
class CMyEdit;
class CSxGroupBox;
class CXHTMLStatic;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// What the dialogs ask of the program: the destination check and the message boxes.
struct AssistantServices {
    // True when `address` resolves as sender connection #01 would resolve it.
    std::function<bool(const std::string& address)> resolveDestination;
    std::function<void(QWidget* parent, const QString& text)> warn;
    std::function<void(QWidget* parent, const QString& text)> inform;
    std::function<bool(QWidget* parent, const QString& text)> askYesNo;
};

// Resolution with sender #01's port, protocol and IP version; message boxes with the
// assistant's caption.
AssistantServices programAssistantServices();

// 252: "Would you like to use this help?"
class StartingModeSelection : public AssistantDialog {
    Q_OBJECT
public:
    // `fromMenu`: the check box is disabled; `startingModeSet`: the setting StartingMode is
    // non-zero, so the box starts checked.
    StartingModeSelection(bool fromMenu, bool startingModeSet, QWidget* parent = nullptr);

    std::uint8_t m_bDontShow = 0;
    QCheckBox* m_chkDontShow = nullptr;

    void OnInitDialog() override;

protected:
    void OnOK() override;
    void OnCancel() override;

private:
    bool m_fromMenu;
    bool m_startingModeSet;
};

// 255, step 1/3: one PC or two.
class CMonoOrMulti : public AssistantDialog {
    Q_OBJECT
public:
    explicit CMonoOrMulti(QWidget* parent = nullptr);

    std::uint8_t m_bOnePc = 1;
    QRadioButton* m_radOnePc = nullptr;
    QRadioButton* m_radTwoPcs = nullptr;

    void OnInitDialog() override;

protected:
    void OnOK() override;

private:
    void greyNote();
};

// 253, step 2/3: sender or receiver.
class RoleSelection : public AssistantDialog {
    Q_OBJECT
public:
    explicit RoleSelection(QWidget* parent = nullptr);

    std::uint8_t m_Role = 1;  // 1 sender, 0 receiver
    QRadioButton* m_radSender = nullptr;
    QRadioButton* m_radReceiver = nullptr;

    void OnInitDialog() override;

protected:
    void OnOK() override;
};

// 254, step 3/3 of the sender (and of one PC): destination address and port.
class StartConnection : public AssistantDialog {
    Q_OBJECT
public:
    // `onePc` and `senderRole` are read at each showing (m_bOnePc, m_GettingStartedRole).
    StartConnection(std::function<bool()> onePc, std::function<bool()> senderRole, AssistantServices services,
                    QWidget* parent = nullptr);

    std::string m_Address;
    std::string m_Port;
    QLineEdit* m_edtAddress = nullptr;
    CMyEdit* m_edtPort = nullptr;
    CEnhMetaFileCtrl* m_Diagram = nullptr;
    QPushButton* m_btnGenerate = nullptr;

    void OnInitDialog() override;

protected:
    void OnOK() override;

private:
    void updateGenerate();

    std::function<bool()> m_onePc;
    std::function<bool()> m_senderRole;
    AssistantServices m_services;
    QRect m_diagramTemplate;
    QRect m_text2038Template;
};

// 256, step 3/3 of the receiver: the listening port.
class ReceiveConnection : public AssistantDialog {
    Q_OBJECT
public:
    explicit ReceiveConnection(QWidget* parent = nullptr);

    std::string m_Port;
    CMyEdit* m_edtPort = nullptr;
    CEnhMetaFileCtrl* m_Diagram = nullptr;
    QPushButton* m_btnReady = nullptr;

    void OnInitDialog() override;

protected:
    void OnOK() override;
};
