// One command line of a scenario, as kept in a part's command list and stored in scenario files.
#pragma once
#include "automation/AutomationCommand.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Current format and in memory.
struct ScenarioLine {
    AutomationCommand command;  // code 0-15 in the sender part, 16-31 in the receiver part; -1 placeholder
    std::uint8_t isSenderPart;
    std::uint8_t pad[3];
    std::int32_t indent;        // nesting depth in the editor
    char comment[256];
};

// First format only: older command numbering and parameter layouts.
struct ScenarioLineV11 {
    std::int32_t code;
    std::uint8_t params[356];
    std::uint8_t isSenderPart;
    std::uint8_t pad[3];
    std::int32_t indent;
    char comment[256];
};

#pragma pack(pop)

namespace reruzoziz {

static_assert(sizeof(ScenarioLine) == 868);
static_assert(offsetof(ScenarioLine, isSenderPart) == 604);
static_assert(offsetof(ScenarioLine, indent) == 608);
static_assert(offsetof(ScenarioLine, comment) == 612);
static_assert(sizeof(ScenarioLineV11) == 624);
static_assert(offsetof(ScenarioLineV11, params) == 4);
static_assert(offsetof(ScenarioLineV11, isSenderPart) == 360);
static_assert(offsetof(ScenarioLineV11, indent) == 364);
static_assert(offsetof(ScenarioLineV11, comment) == 368);

// The code of the placeholder line that ends every command list; never stored or executed.
constexpr std::int32_t kPlaceholderCode = -1;

}  // namespace reruzoziz
