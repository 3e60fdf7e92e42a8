/*
 * Runs the assistant as a loop over steps: each round shows one dialog, hands its answer to
 * advanceAssistant, carries out the actions that come back and goes on to the next step.
 * runAssistant knows just the two abstract interfaces; the classes here tie them to the Qt dialogs
 * and to the main dialog's pages. The user's choices are written to the application object after
 * each answer, because the start-connection dialog reads them from there. Both entry points go
 * through runOn and differ in the program flags they set around it.
 */
#include "mainwindow/GettingStarted.h"

#include "controls/CxSkinButton.h"
#include "controls/MyComboBox.h"
#include "controls/MyEdit.h"
#include "core/Context.h"
#include "core/FlowmillApp.h"
#include "mainwindow/FlowmillDlg.h"
#include "mainwindow/GettingStartedDialogs.h"
#include "pages/CReceiver.h"
#include "pages/CSenderParameters.h"
#include "pages/CSenderStatistics.h"
#include "platform/SettingsStore.h"
#include "widgets/ControlId.h"

#include <QTabBar>
#include <cstdio>
#include <cstdlib>

namespace {

// Must match the id the main dialog gives its tab bar; otherwise selectTab finds nothing and does
// nothing.
constexpr int kTabControlId = 1000;

// The five dialogs, made once for this run of the assistant.
class QtAssistantDialogs final : public AssistantDialogs {
public:
    // The start-connection dialog gets two functions instead of two values: it is built before the
    // user has chosen, and runAssistant updates the application object later. The application is
    // captured by reference and so must outlive this object.
    QtAssistantDialogs(QWidget* parent, bool fromMenu, bool startingModeSet, const CFlowmillApp& app)
        : m_modeSelection(fromMenu, startingModeSet, parent),
          m_monoOrMulti(parent),
          m_roleSelection(parent),
          m_startConnection([&app] { return app.m_bOnePc != 0; }, [&app] { return app.m_GettingStartedRole != 0; },
                            programAssistantServices(), parent),
          m_receiveConnection(parent) {}

    // Fills the fields that belong to the step and leaves the others at their defaults. The
    // dialog's members are read whatever button closed it, so a "Don't show" box ticked before No
    // still counts.
    AssistantAnswer run(AssistantStep step) override {
        AssistantAnswer a;
        switch (step) {
        case AssistantStep::ModeSelection:
            a.ok = m_modeSelection.DoModal() == kAssistantIdOk;
            a.dontShow = m_modeSelection.m_bDontShow != 0;
            break;
        case AssistantStep::MonoOrMulti:
            a.ok = m_monoOrMulti.DoModal() == kAssistantIdOk;
            a.onePc = m_monoOrMulti.m_bOnePc != 0;
            break;
        case AssistantStep::RoleSelection:
            a.ok = m_roleSelection.DoModal() == kAssistantIdOk;
            a.back = m_roleSelection.m_bBack != 0;
            a.sender = m_roleSelection.m_Role != 0;
            break;
        case AssistantStep::StartConnection:
            a.ok = m_startConnection.DoModal() == kAssistantIdOk;
            a.back = m_startConnection.m_bBack != 0;
            a.address = m_startConnection.m_Address;
            a.port = m_startConnection.m_Port;
            break;
        case AssistantStep::ReceiveConnection:
            a.ok = m_receiveConnection.DoModal() == kAssistantIdOk;
            a.back = m_receiveConnection.m_bBack != 0;
            a.port = m_receiveConnection.m_Port;
            break;
        case AssistantStep::End:
            break;
        }
        return a;
    }

    // CMonoOrMulti turns this member into a checked button when it opens, so the call has to come
    // before the step runs.
    void presetOnePcChoice(bool onePc) override { m_monoOrMulti.m_bOnePc = onePc ? 1 : 0; }

private:
    StartingModeSelection m_modeSelection;
    CMonoOrMulti m_monoOrMulti;
    RoleSelection m_roleSelection;
    StartConnection m_startConnection;
    ReceiveConnection m_receiveConnection;
};

// The set-up actions on the main dialog's pages.
class QtAssistantHost final : public AssistantHost {
public:
    explicit QtAssistantHost(CFlowmillDlg& dlg) : m_dlg(dlg) {}

    void writeStartingMode() override { theApp.WriteStartingMode(); }

    void newWithoutSavePrompt() override {
        theApp.m_bNoSavePrompt = 1;
        theApp.OnFileNew();
        theApp.m_bNoSavePrompt = 0;
    }

    // Both rows take the same port, which works because TCP and UDP port numbers are separate:
    // with 5000, row 0 is set to TCP 5000 and row 1 to UDP 5000. The row number doubles as the
    // combo index, so the order of the protocol entries matters.
    void receiverSetup(const std::string& port) override {
        auto* page = qobject_cast<CReceiver*>(m_dlg.page(PageStep::Receiver));
        if (page == nullptr) return;
        for (int row = 0; row < 2; ++row) {
            const auto i = static_cast<std::size_t>(row);
            page->m_edtPort[i]->setFocus();
            page->m_edtPort[i]->setText(QString::fromStdString(port));
            // Stored by the page's own handler: a window without focus never sees the focus
            // loss that stores it otherwise.
            page->OnPortChanged(row);
            page->m_cboProtocol[i]->setCurrentIndex(row);  // 0 TCP, 1 UDP
            page->OnProtocolChanged(row);
            page->CheckConnection(row, false);
        }
        selectTab(2);
        page->OnStartReceiving();
    }

    void senderSetup(const std::string& address, const std::string& port) override {
        auto* parameters = qobject_cast<CSenderParameters*>(m_dlg.page(PageStep::SenderParameters));
        // "5000" becomes 5000, while a text without a leading number becomes 0, so a valid port is
        // expected here.
        const int portValue = std::atoi(port.c_str());
        const struct {
            TrafficProtocol protocol;
            std::int32_t kbps;
        } rows[] = {{TrafficProtocol::Tcp, 200}, {TrafficProtocol::Udp, 100}};
        for (std::size_t n = 0; n < 2; ++n) {
            ConnectionConfig& c = g_Context.sender[n];
            std::snprintf(c.address, sizeof c.address, "%s", address.c_str());
            c.port = portValue;
            c.protocol = static_cast<std::int32_t>(rows[n].protocol);
            c.generator.limitKbpsOn = 1;
            c.generator.limitKbps = rows[n].kbps;
            if (parameters) parameters->UpdateFromConfig();
        }
        selectTab(1);
        if (auto* statistics = qobject_cast<CSenderStatistics*>(m_dlg.page(PageStep::SenderStatistics)))
            statistics->OnStartAll();
    }

    void receiverReadyMessage() override {
        programAssistantServices().inform(&m_dlg, QString::fromLatin1(kReceiverReadyText));
    }

private:
    // The tab chosen as a click would choose it, so the dialog's tab-change handling runs.
    void selectTab(int tab) {
        // Qt reports a change only when the index differs, so choosing the tab already shown runs
        // no handler.
        if (auto* bar = controls::findCtrl<QTabBar>(&m_dlg, kTabControlId)) bar->setCurrentIndex(tab);
    }

    CFlowmillDlg& m_dlg;
};

// A setting that is not stored counts as 0, and the "Don't show" box then starts unticked.
bool startingModeSetting() {
    const platform::SettingsStore store(QStringLiteral("FlowmillV2"));
    return store.integer(QStringLiteral("Settings"), QStringLiteral("StartingMode")).value_or(0) != 0;
}

void runOn(CFlowmillDlg& dlg) {
    QtAssistantDialogs dialogs(&dlg, theApp.m_bGettingStartedFromMenu != 0, startingModeSetting(), theApp);
    QtAssistantHost host(dlg);
    runAssistant(dialogs, host, theApp);
}

}  // namespace

void runAssistant(AssistantDialogs& dialogs, AssistantHost& host, CFlowmillApp& app) {
    AssistantChoices choices{app.m_bOnePc != 0, app.m_GettingStartedRole != 0};
    // Kept outside the loop because an answer lasts for one round, while the set-up actions that
    // need its address and port may be due in a later one.
    AssistantAnswer lastStartConnection;
    AssistantAnswer lastReceiveConnection;
    AssistantStep step = AssistantStep::ModeSelection;
    while (step != AssistantStep::End) {
        const AssistantAnswer answer = dialogs.run(step);
        if (step == AssistantStep::StartConnection) lastStartConnection = answer;
        if (step == AssistantStep::ReceiveConnection) lastReceiveConnection = answer;
        const AssistantTransition t = advanceAssistant(step, answer, choices);
        // Written back before the actions and the next dialog, since the start-connection dialog's
        // functions read the application object.
        app.m_bOnePc = choices.onePc ? 1 : 0;
        app.m_GettingStartedRole = choices.sender ? 1 : 0;
        for (const AssistantAction action : t.actions) {
            switch (action) {
            case AssistantAction::WriteStartingMode:
                host.writeStartingMode();
                app.m_bSkipGettingStarted = 1;
                break;
            case AssistantAction::PresetOnePcChoice: dialogs.presetOnePcChoice(choices.onePc); break;
            case AssistantAction::NewWithoutSavePrompt: host.newWithoutSavePrompt(); break;
            case AssistantAction::ReceiverSetup:
                // With one PC the port of step 3 serves both sides.
                host.receiverSetup(choices.onePc ? lastStartConnection.port : lastReceiveConnection.port);
                break;
            case AssistantAction::SenderSetup:
                host.senderSetup(lastStartConnection.address, lastStartConnection.port);
                break;
            case AssistantAction::ReceiverReadyMessage: host.receiverReadyMessage(); break;
            }
        }
        step = t.next;
    }
}

void RunGettingStarted(CFlowmillDlg& dlg) { runOn(dlg); }

// The from-menu flag has to be set before runOn, which reads it when it builds the dialogs, and it
// greys the "Don't show" box. m_bStarted is one of the inputs menuInputs gives to the menu states.
void OnGettingStarted(CFlowmillDlg& dlg) {
    theApp.m_bGettingStartedFromMenu = 1;
    dlg.setBusy(false);
    theApp.m_bSkipGettingStarted = 0;
    runOn(dlg);
    theApp.m_bStarted = 1;
    dlg.setBusy(false);
    if (dlg.m_btnStartAll) dlg.m_btnStartAll->EnableButton(true);
}
