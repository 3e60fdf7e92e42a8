// The enabling of the "Flowmill V2" menu's three commands. Pure; any thread.
#pragma once

namespace reruzoziz {

struct Fmv2MenuState {
    bool open = false;
    bool close = false;
    bool bringToTop = false;
    bool operator==(const Fmv2MenuState&) const = default;
};

// All grey when the traffic program is not installed; else Open while it is not running,
// Close and Bring to the top while it runs.
constexpr Fmv2MenuState computeFmv2Menu(bool installed, bool running) {
    if (!installed) return {};
    return {!running, running, running};
}

}  // namespace reruzoziz
