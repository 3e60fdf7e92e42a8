// The program's arguments: typographic marks and the start decision. The parser itself is
// CFlowmillApp::ParseCommandLineOptions. Start-up only.
#pragma once
#include "common/TextHelpers.h"

#include <string>
#include <string_view>

class CFlowmillApp;

// True when the parsed arguments let start-up go on: an action, a start option, a context or
// a start by the automation tool (a sender connection option alone counts too).
bool commandLineLetsStartGoOn(const CFlowmillApp& app);
