// The simple beep of the controls (the design's MessageBeep(0xFFFFFFFF)), behind a hook tests count.
#pragma once
#include <functional>

namespace controls {

using BeepHook = std::function<void()>;

// Sounds the beep through the installed hook (QApplication::beep() when none). GUI thread.
void simpleBeep();

// Installs `hook` (an empty one restores the default) and returns the one it replaces.
BeepHook setBeepHook(BeepHook hook);

}  // namespace controls
