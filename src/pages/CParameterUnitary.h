// Dialog 139: the generator parameters of one connection (a sender in the Unitary mode, or a
// receiver in the Generator working mode). It edits a copy of the record's block, keeps OK
// enabled only while the copy may be stored, and writes the whole block back on OK. GUI thread.
#pragma once
#include <QDialog>

#include "core/ContextBlock.h"

class CMyEdit;
class QAbstractButton;
class QComboBox;
class QLabel;
class QPushButton;
class CSxGroupBox;

// Set by Cancel, cleared when the dialog opens: the delay digit checks then stay silent.
extern bool g_bUnitaryDialogCancelled;

class CParameterUnitary : public QDialog {
    Q_OBJECT
public:
    CParameterUnitary(int cnx, bool isSender, QWidget* parent = nullptr, ContextBlock& block = g_Context);

    const GeneratorParameters& params() const { return m_Params; }
    QPushButton* okButton() const { return m_ok; }

    void UpdateOkButton();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ConnectionConfig& record() const;
    TrafficProtocol protocol() const;
    bool isIcmpSender() const;
    void build();
    void connectHandlers();
    template <class T>
    T* ctrl(int id) const;
    void LoadFromRecord();
    void setType(int type);
    void setRtt(bool on);
    void EnableContent(bool on);
    void EnableSize(bool on);
    void EnableDelay(bool on);
    void EnableFile(bool on);
    void EnableLaw(bool on);
    void EnablePps(bool on);
    void EnableKbpsOptions(bool on);
    void EnableDscp(bool on);
    void ApplyAddressFamily(bool ipv6);
    void ApplyThroughputMode();
    void ApplyPacketRateMode();
    void SetIcmpMode();
    void rewriteDescription(std::int32_t law);
    void editLaws(LawListKind kind);
    void browse();
    void kbpsFocusLost();
    void ppsFocusLost();
    // The limit field `id` taken as on focus loss: below `low` it shows `message` and becomes `low`.
    void takeLimit(int id, int low, int high, const char* message, std::int32_t& limit);
    void onOk();
    bool digitsOnly() const;

    int m_Cnx;
    GeneratorParameters m_Params;
    bool m_bSender;
    ContextBlock& m_Block;
    bool m_loading = false;
    bool m_bOkRuleRunning = false;  // UpdateOkButton runs from OK's own enable

    QPushButton* m_ok = nullptr;
};

// Installs the dialog as the pages' generator dialog hook.
void installGeneratorDialog();
