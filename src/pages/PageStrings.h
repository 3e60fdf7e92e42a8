// The string-table texts of the two address pages: tooltips, row-button tips, export states.
#pragma once

namespace pagestr {
// The trailing numbers are the string-table ids. rowButtonTip gets 199, 200 and 201 through
// MessageText by number, not from these constants, so check both places when a wording changes.
inline constexpr const char* kParameters = "Parameters";                                   // 195
inline constexpr const char* kFileNotDefined = "File not defined";                          // 199
// Holds a printf placeholder, so it has to be filled in before it is shown.
inline constexpr const char* kFileDefined = "File defined: %s";                             // 200
inline constexpr const char* kGeneratorParameters = "Traffic Generator Parameters";         // 201
// 213, formatted with the row number (1..16).
inline constexpr const char* kInterfaceTipPrefix =
    "Click to select the network interface and IP Version to use with the connection #%.2d\n"
    "__________________________________________________________________\n";
inline constexpr const char* kExportEnabled = "Export is enabled";    // 214
inline constexpr const char* kExportRunning = "Export is running";    // 215
inline constexpr const char* kExportStopped = "Export is stopped";    // 216
inline constexpr const char* kExportDisabled = "Export is disabled";  // 217
// Connections are numbered from 1 in the texts: #01 is row 0 of the records, as rowNumber in
// PageTexts.cpp writes it.
inline constexpr const char* kCopyAddressTip = "Click to copy the IP address from connection #01 to all connections";  // 221
inline constexpr const char* kPortTip = "Click to change the port number easily";                    // 222
inline constexpr const char* kProtocolTip = "Click to select the same protocol for all connections";  // 223
}  // namespace pagestr
