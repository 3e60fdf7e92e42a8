/*
 * Keeps the installed host in an atomic pointer with a static do-nothing fallback, so callers need
 * no null check.
 */
#include "engine/base/EngineHost.h"

#include <atomic>

namespace {
std::atomic<EngineHost*> g_engineHost{nullptr};
EngineHost g_noHost;
}  // namespace

void InstallEngineHost(EngineHost* host) { g_engineHost.store(host, std::memory_order_release); }

EngineHost& Host() {
    EngineHost* h = g_engineHost.load(std::memory_order_acquire);
    return h != nullptr ? *h : g_noHost;
}
