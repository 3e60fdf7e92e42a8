// The program's arguments: typographic marks and the start decision. The parser itself is
// CFlowmillApp::ParseCommandLineOptions. Start-up only.
#pragma once
#include <string>
#include <string_view>

class CFlowmillApp;

// `text` with typographic double quotes (U+201C, U+201D) as '"' and en and em dashes (U+2013,
// U+2014) as '-'; in text that is not UTF-8 the same marks of code page 1252 (0x93, 0x94,
// 0x96, 0x97) are replaced instead.
std::string plainTypography(std::string_view text);

// True when the parsed arguments let start-up go on: an action, a start option, a context or
// a start by the automation tool (a sender connection option alone counts too).
bool commandLineLetsStartGoOn(const CFlowmillApp& app);
