// What the tool's application object needs of its windows, installed by the windowed program
// (or a test): message boxes, the main frame and the traffic program's close and raise lines.
#pragma once
#include "automaton/PartRunner.h"

#include <string>

namespace reruzoziz {

struct ScenarioRun;

class ToolHost {
public:
    virtual ~ToolHost() = default;

    // An error box with the tool's caption; the caller has already checked silent mode.
    // GUI thread.
    virtual void showError(const std::string& text) = 0;
    // The access-rights message of the registration, shown once even in silent mode. Called on
    // the watcher thread: the host shows it on the GUI thread without waiting.
    virtual void showAccessRightsMessage(const std::string& text) = 0;
    // Creates and shows the main frame; false when it cannot be made. GUI thread.
    virtual bool createMainFrame() = 0;
    // Posts the launch request of a command-line scenario to the main frame. GUI thread.
    virtual void postLaunchRequested() = 0;
    // The traffic program asks to close the tool as the user's close does (with its
    // question), or to bring it to the top. GUI thread.
    virtual void closeRequested() = 0;
    virtual void raiseRequested() = 0;
    // A part thread's message for its part window (finished, waiting for a step, stopped on an
    // error). GUI thread.
    virtual void partMessage(bool /*senderPart*/, PartMessage /*message*/) {}
    // A results save through the windows' save dialog (an automatic save in Edit Mode): true when
    // the caller may go on. GUI thread.
    virtual bool saveResultsByDialog(ScenarioRun& /*scenario*/, bool /*senderPart*/, bool /*oneFile*/) { return true; }
};

}  // namespace reruzoziz
