/*
 * Keeps one process-wide hook, empty until set, and calls it for non-null keys.
 */
#include "core/Help.h"

#include <utility>

namespace {
HelpHook& helpHook() {
    static HelpHook hook;
    return hook;
}
}  // namespace

HelpHook SetHelpHook(HelpHook hook) { return std::exchange(helpHook(), std::move(hook)); }

void ShowHelpPage(const char* key) {
    if (helpHook() && key) helpHook()(key);
}
