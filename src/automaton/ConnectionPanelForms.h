// The fields of the panels that choose connections (Set and Start, Set Connection(s), Stop
// Connection(s), Select Interface), their checks and their parameter arms, without widgets.
// check() gives the ids of the failed checks in the order they are shown. Pure; any thread.
#pragma once
#include "automaton/PanelMessages.h"
#include "automaton/ScenarioLine.h"

#include <string>
#include <vector>

namespace reruzoziz {

// Protocol list of the sender's start panel, by position.
inline constexpr const char* kStartProtocols[] = {"None", "TCP", "UDP", "ICMP"};
inline constexpr int kProtocolIcmp = 3;
// The unit keywords written whatever the list shows, by position.
inline constexpr const char* kVolumeUnits[] = {"B", "KB", "MB", "GB", "Pkt"};
// The unit list's entries as shown with decimal or binary units.
std::vector<std::string> volumeUnitEntries(bool binaryUnits);

// "Set and Start Connection(s)" (sender code 8).
struct StartCnxForm {
    ConnectionBoxes connections{};
    std::string host, port, dscp, dataSize, delay, throughput, volume;
    int protocol = 0;  // position in kStartProtocols
    int unit = 0;      // position in kVolumeUnits
    bool volumeOn = false;
    bool durationOn = false;
    int durationSeconds = 0;  // the picker's time of day
    bool throughputOn = false;
    bool adjustDataSize = true;  // "Data size adjustable", else "Inter packet delay adjustable"

    // Stops at the first failure.
    std::vector<int> check() const;
    void fill(AutomationCommandParams& params) const;
    // Leaves the fields alone unless the line's code is 8.
    void load(const ScenarioLine& line);
};

// Working modes of the receiver's panel, by position; the value written is position - 1.
inline constexpr const char* kWorkingModes[] = {"Current", "Absorber", "Absorber File", "Echoer",
                                                "Echoer File", "Generator", "Disable"};
inline constexpr int kModeAbsorberFile = 2;
inline constexpr int kModeEchoerFile = 4;
inline constexpr int kModeGenerator = 5;
inline constexpr const char* kSetProtocols[] = {"None", "TCP", "UDP"};

// "Set Connection(s)" (receiver code 23).
struct SetCnxForm {
    ConnectionBoxes connections{};
    std::string host, port, dataSize, delay, throughput, file;
    int protocol = 0;  // position in kSetProtocols
    int mode = 0;      // position in kWorkingModes
    bool throughputOn = false;
    bool adjustDataSize = true;

    // Checks 1 to 3 all run, then the first failure among the rest stops.
    std::vector<int> check() const;
    void fill(AutomationCommandParams& params) const;
    void load(const ScenarioLine& line);
};

// "Stop Connection(s)" (sender code 11).
struct StopCnxForm {
    ConnectionBoxes connections{};
    std::vector<int> check() const;
    void fill(AutomationCommandParams& params) const;
    void load(const ScenarioLine& line);
};

// "Select Interface" (codes 6 and 22).
struct SelectInterfaceForm {
    ConnectionBoxes connections{};
    bool ipv6 = false;
    std::string localAddress;
    std::vector<int> check() const;
    void fill(AutomationCommandParams& params) const;
    void load(const ScenarioLine& line);
};

}  // namespace reruzoziz
