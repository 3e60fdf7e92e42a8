#include "engine/base/EngineHost.h"

#include <atomic>

namespace {
std::atomic<EngineHost*> g_host{nullptr};
EngineHost g_noHost;
}  // namespace

void InstallEngineHost(EngineHost* host) { g_host.store(host, std::memory_order_release); }

EngineHost& Host() {
    EngineHost* h = g_host.load(std::memory_order_acquire);
    return h != nullptr ? *h : g_noHost;
}
