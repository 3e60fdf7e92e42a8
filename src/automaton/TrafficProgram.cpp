// CReruzozizApp's control of the traffic program: find, start, watch, register, close, raise.
#include "automaton/ReruzozizApp.h"

#include "automation/AutomationClient.h"
#include "common/Trace.h"
#include "platform/PresenceProbe.h"
#include "platform/PresenceServer.h"
#include "platform/SettingsStore.h"

#include <QFileInfo>
#include <QProcess>
#include <chrono>

namespace reruzoziz {

namespace {

constexpr auto kWatchPeriod = std::chrono::milliseconds(500);
constexpr int kPresenceSendMs = 1000;

// FMV2Path of the user's settings, else of the machine-wide product key; a value with empty
// data is skipped. Read anew on each call: FlowmillV2 writes it at every start.
std::string readFmv2Path() {
    const QString name = QStringLiteral("FMV2Path");
    const platform::SettingsStore user(QStringLiteral("FlowmillV2"));
    if (const auto v = user.string(QStringLiteral("Settings"), name); v && !v->isEmpty()) return v->toStdString();
    const platform::SettingsStore machine(QStringLiteral("FlowmillV2"), platform::SettingsStore::Scope::System);
    if (const auto v = machine.string(QString(), name); v && !v->isEmpty()) return v->toStdString();
    return {};
}

// The FlowmillV2 beside this program, when it is an executable file; else empty.
std::string flowmillBeside() {
    const std::string own = ownProgramPath();
    if (own.empty()) return {};
    const QFileInfo file(QString::fromStdString(own.substr(0, own.rfind('/') + 1) + "FlowmillV2"));
    return file.isFile() && file.isExecutable() ? file.filePath().toStdString() : std::string();
}

}  // namespace

bool CReruzozizApp::LaunchFMV2(bool start, bool locateOnly) {
    std::string path = readFmv2Path();
    // A recorded program that is gone (its install was removed): the suite's own, beside us.
    if (!path.empty() && !QFileInfo(QString::fromStdString(path)).isFile()) {
        if (const std::string beside = flowmillBeside(); !beside.empty()) {
            std::lock_guard<std::mutex> g(m_pathLock);
            if (m_goneFmv2Path != path)
                ReruzozizTrace().write(TraceLevel::General, "FMV2Path %s not found, %s beside this program used",
                                       path.c_str(), beside.c_str());
            m_goneFmv2Path = path;
            path = beside;
        }
    }
    {
        std::lock_guard<std::mutex> g(m_pathLock);
        m_fmv2Path = path;
    }
    if (path.empty()) return false;
    const QFileInfo file(QString::fromStdString(path));
    if (!file.isFile()) return false;
    if (locateOnly) return true;

    if (platform::PresenceExists(platform::flowmillPresenceName())) return true;
    if (!start) return false;

    // No administrator question: pkexec through Uplifter is the user's own choice on Linux, and
    // FlowmillV2 started from here runs as the user. The full path: nothing is looked up in PATH.
    if (!QProcess::startDetached(file.absoluteFilePath(), {QStringLiteral("-FROMAUTOMATION")}))
        ReruzozizTrace().write(TraceLevel::General, "CreateProcess failed.");
    return true;
}

void CReruzozizApp::startWatcher() {
    m_watcher = std::jthread([this](std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any wake;
        while (!stop.stop_requested()) {
            if (LaunchFMV2(false, false)) RegisterWithFMV2();
            std::unique_lock<std::mutex> lock(m);
            wake.wait_for(lock, stop, kWatchPeriod, [] { return false; });
        }
    });
}

void CReruzozizApp::RegisterWithFMV2() {
    TraceWriter& trace = ReruzozizTrace();
    std::lock_guard<std::mutex> g(m_bindingLock);
    AutomationClient& rpc = client();
    // While a run is active the binding belongs to the run.
    const bool idle = m_executionState.load() == 0 && !m_runRequested.load();
    if (idle && !rpc.BindRPC(2)) {
        trace.write(TraceLevel::General, "Can't bind FMV2 RPC Server");
        return;
    }
    const RpcCallResult r = rpc.RegisterReruzozizWindow(mainWindowHandle(), 1);
    if (r.ok()) {
        m_fmv2MainWindow = r.value;
    } else {
        trace.write(TraceLevel::General, "RPC failed to get the FMV2 handle code %d", static_cast<int>(r.status));
        constexpr std::uint32_t kAccessDenied = 5;
        if (r.status == kAccessDenied && !m_accessRightsShown.exchange(true) && m_host)
            m_host->showAccessRightsMessage(kMsgAccessRights);
    }
    if (idle) rpc.FreeRPC();
}

void CReruzozizApp::UnregisterFromFMV2() {
    std::lock_guard<std::mutex> g(m_bindingLock);
    AutomationClient& rpc = client();
    const bool idle = m_executionState.load() == 0;
    if (idle && !rpc.BindRPC(3)) return;
    if (!rpc.RegisterReruzozizWindow(mainWindowHandle(), 0).ok()) return;
    if (idle) rpc.FreeRPC();
}

void CReruzozizApp::OnOpenFMV2() {
    if (!LaunchFMV2(true, false)) showError(kMsgNotCompatible);
}

void CReruzozizApp::OnCloseFMV2() {
    // The traffic program closes as its user's close does, with its own questions.
    if (m_fmv2MainWindow.load() != 0)
        platform::PresenceSend(platform::flowmillPresenceName(), QByteArrayLiteral("CLOSE"), kPresenceSendMs);
}

void CReruzozizApp::OnBringFMV2ToTop() {
    if (m_fmv2MainWindow.load() != 0)
        platform::PresenceSend(platform::flowmillPresenceName(), QByteArrayLiteral("RAISE"), kPresenceSendMs);
}

Fmv2MenuState CReruzozizApp::fmv2MenuState() {
    const bool installed = LaunchFMV2(false, true);
    return computeFmv2Menu(installed, installed && LaunchFMV2(false, false));
}

}  // namespace reruzoziz
