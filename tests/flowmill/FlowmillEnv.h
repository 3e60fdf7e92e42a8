// A FlowmillV2 run of its own for a test: settings and data in the temporary folder, a free
// RPC port and a presence name nobody else uses. Test code only.
#pragma once
#include "TempEnv.h"
#include "TestPorts.h"
#include "core/Context.h"
#include "core/ContextBlock.h"
#include "core/ContextFile.h"
#include "platform/SettingsStore.h"

#include <QString>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace fmtest {

// Writes the settings FlowmillV2 reads at start: its RPC port and no new-version check.
inline void writeProgramSettings(std::uint16_t rpcPort) {
    platform::SettingsStore store(QStringLiteral("FlowmillV2"));
    store.setValue(QStringLiteral("Settings"), QStringLiteral("RPCPort"), rpcPort);
    store.setValue(QStringLiteral("Settings"), QStringLiteral("CheckNewVersion"), 0);
    store.setValue(QStringLiteral("Settings"), QStringLiteral("StartingMode"), 1);
    store.sync();
}

// A presence name of this test process (a second instance must meet the first, not others).
inline std::string ownPresenceName(const char* tag) {
    return std::string("fmv2-test-") + tag + "-" + std::to_string(::getpid());
}

// A context whose receiver #1 listens on TCP `port` and whose sender #3 sends TCP to it.
inline ContextBlock loopbackContext(std::uint16_t port) {
    ContextBlock b = MakeDefaultContext();
    ConnectionConfig& r = b.receiver[0];
    r.port = port;
    r.protocol = static_cast<std::int32_t>(TrafficProtocol::Tcp);
    ConnectionConfig& s = b.sender[2];
    std::strcpy(s.address, "127.0.0.1");
    s.port = port;
    s.protocol = static_cast<std::int32_t>(TrafficProtocol::Tcp);
    return b;
}

}  // namespace fmtest
