// A FlowmillV2 run of its own for a test: settings and data in the temporary folder, a free
// RPC port and a presence name nobody else uses. Test code only.
#pragma once
#include "TempEnv.h"
#include "TestPorts.h"
#include "core/Context.h"
#include "core/ContextBlock.h"
#include "core/ContextFile.h"
#include "core/LoopbackContext.h"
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

}  // namespace fmtest
