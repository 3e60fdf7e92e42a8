// Dialog 196: where one connection's traffic leaves or enters the machine (local interface, IP
// version, and for a sender a static source port), with the connection's current parameters.
// Dialog 202 (CSelect_IPAddr): one address of an interface that has several. Both work on their
// own copies; only CConfigCnx's OK writes the record and the row's interface choice. GUI thread.
#pragma once
#include <QDialog>
#include <memory>
#include <string>

#include "core/AddressText.h"
#include "engine/interfaces/InterfaceEntry.h"
#include "engine/interfaces/InterfaceSource.h"

struct ConnectionConfig;
class AddressRowState;
class QComboBox;
class QPushButton;
class QRadioButton;

class CSelect_IPAddr : public QDialog {
    Q_OBJECT
public:
    // Chooses among `entry`'s IPv6 addresses (ipv6) or its IPv4 texts; OK changes only `entry`.
    CSelect_IPAddr(InterfaceEntry& entry, bool ipv6, QWidget* parent = nullptr);

private:
    void OnOK();

    InterfaceEntry* m_pEntry;
    std::uint8_t m_bIPv6;
    QComboBox* m_combo = nullptr;
};

class CConfigCnx : public QDialog {
    Q_OBJECT
public:
    // `record` and `row` are written by OK only; `addressUnusable` is the row's flag.
    CConfigCnx(int cnx, ConnectionConfig& record, AddressRowState& row, bool addressUnusable,
               QWidget* parent = nullptr, const InterfaceSource& source = SystemInterfaces());
    ~CConfigCnx() override;

    // The entry the dialog works on (0 the system's choice), and the table it lists.
    int selectedEntry() const;
    const InterfaceTable& interfaces() const { return *m_Interfaces; }
    QPushButton* okButton() const { return m_ok; }

    void OnInterfaceChanged();
    void OnVersionClicked(int radioId);
    void OnSelectAddress();
    void OnOK();

    static constexpr int kWidthDu = 300;
    static constexpr int kHeightDu = 262;

private:
    void build();
    void OnInitDialog(const InterfaceSource& source);
    void RefreshCurrentParameters();
    void UpdateAddressSelection();
    void ShowAddressSelection(bool on, int entry);
    void SetStaticSourcePort(bool on);
    void EnableSourcePort(bool on);
    void updateOk();
    bool isReceiver() const;
    bool checked(int radioId) const;
    void setVersion(int radioId);
    void enableVersions(bool on);
    std::string entryText(int entry) const;
    std::string versionText() const;

    int m_Cnx;
    std::uint8_t m_bAddressUnusable;
    ConnectionConfig* m_pRecord;
    AddressRowState* m_pRowEdit;
    std::unique_ptr<InterfaceTable> m_Interfaces;  // on the heap: about 290 KB
    bool m_enumFailed = false;
    int m_listed = 0;  // entries shown in the combo (0 when the enumeration failed)
    // The first successful resolution of the dialog; kept until it ends.
    bool m_resolved = false;
    ResolvedAddress m_Resolved;
    std::string m_DefaultInterfaceText;
    QPushButton* m_ok = nullptr;
};

// Installs dialog 196 as the pages' interface dialog hook.
void installInterfaceDialog();
