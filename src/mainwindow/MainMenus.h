// The main menu's states and the Edit menu's two arrangements, decided from the program's state
// without a widget, and the summary groups' texts. Pure; any thread.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Commands of the designed menu 128.
namespace MenuId {
constexpr int kFileNew = 57600;
constexpr int kFileOpen = 57601;
constexpr int kFileSave = 57603;
constexpr int kFileSaveAs = 32774;
constexpr int kFileMru1 = 57616;  // the four recent contexts: 57616..57619
constexpr int kAppExit = 32775;
constexpr int kForewarnings = 32781;
constexpr int kAbout = 16;
constexpr int kGeneralParameters = 32777;
constexpr int kStackParameters = 32776;
constexpr int kAutoCompleteParameters = 32786;
constexpr int kFileDownloading = 32779;
constexpr int kOpenReruzoziz = 32795;
constexpr int kCloseReruzoziz = 32796;
constexpr int kBringReruzozizToTop = 32797;
constexpr int kReruzozizInfo = 32806;
constexpr int kGettingStarted = 32800;
constexpr int kHelp = 57670;
constexpr int kAboutItem = 65535;
}  // namespace MenuId

// Top-level positions of menu 128.
enum MenuPosition : int { kMenuFile = 0, kMenuEdit, kMenuConfiguration, kMenuFileDownloading, kMenuAutomationTool,
                          kMenuHelp, kMenuPositions };

struct MenuInputs {
    bool scenarioRunning = false;    // CFlowmillApp::m_bScenarioRunning
    bool editAllowed = false;        // the tab's side has Edit commands (tabs 0 and 2)
    bool receiverSide = false;       // tab 2
    bool started = false;            // CFlowmillApp::m_bStarted
    bool receiverPageExists = false;
    bool anySenderRunning = false;   // some sender record's running byte
    bool anySenderActive = false;    // IsAnySenderCnxActive
    bool receiving = false;          // CReceiver::m_bReceiving
    bool schedulerRuns = false;      // the Automatic mode's scheduler
    bool multipleInstance = false;   // EnableMultipleInstance
    bool stackEditable = true;       // not the operating-system classes 6 and 7
    bool reruzozizPathFound = false;
    bool reruzozizRegistered = false;
};

struct MenuStates {
    // Enabled state of each top-level position; a scenario leaves the Automation Tool and Help
    // menus as they are, given here as outside a scenario.
    std::array<bool, kMenuPositions> topLevel{};
    // Whether the Edit popups are arranged, and for which side.
    bool arrangeEdit = false;
    bool receiverArrangement = false;
    // Every item of the File popup by position (the command rows below then override).
    bool fileItems = false;
    // Enabled state by command, in the order they are applied.
    std::vector<std::pair<int, bool>> commands;

    // The state of `command` in `commands`; `fallback` when it has no row.
    bool command(int id, bool fallback = true) const;
};

MenuStates computeMenus(const MenuInputs& in);

// One Edit popup: its string-table title and its commands in order, 0 for a separator.
struct EditPopupLayout {
    int titleId;
    std::vector<int> commands;
};
using EditArrangement = std::array<EditPopupLayout, 3>;

// The sender arrangement (tab 0) and the receiver arrangement (tab 2): the same commands, the
// copy-address popup and the port popup exchanged.
const EditArrangement& editArrangement(bool receiverSide);
// The menu text of an Edit command ("" for an unknown id).
const char* editCommandText(int id);

// The summary groups' texts.
struct SenderSummaryInputs {
    bool on = false;
    int tcp = 0, udp = 0, icmp = 0;  // sender connections with a status, by protocol
    double sendBits = -1.0;          // total sending throughput, -1: none
    double receiveBits = -1.0;       // total receiving throughput
};
struct ReceiverSummaryInputs {
    bool on = false;
    int tcp = 0, udp = 0;            // TCP calls accepted, UDP connections started
    double sendBits = -1.0;
    double receiveBits = -1.0;
};
// Texts by control id, in the order they are set.
using SummaryTexts = std::vector<std::pair<int, std::string>>;
SummaryTexts senderSummaryTexts(const SenderSummaryInputs& in);
SummaryTexts receiverSummaryTexts(const ReceiverSummaryInputs& in);
