// The header records of a scenario file (extension "scn") and their tags.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr std::uint32_t SCENARIO_TAG = 0x10000003;      // current format
constexpr std::uint32_t SCENARIO_TAG_V12 = 0x10000002;  // 868-byte lines, older numbering
constexpr std::uint32_t SCENARIO_TAG_V11 = 0x10000001;  // 624-byte lines
constexpr std::uint32_t SENDER_PART_TAG = 0x20031106;
constexpr std::uint32_t RECEIVER_PART_TAG = 0x20031105;

#pragma pack(push, 1)

struct ScenarioFileHeader {
    std::uint32_t tag;
    std::int32_t resultsSavePeriod;    // seconds
    std::uint8_t autoSaveResults;      // 1 = results saved automatically during a run
    std::uint8_t resultsSaveMode;      // 1 = one results file, 0 = one per part
    char resultsFile[260];
    char senderResultsFile[260];
    char receiverResultsFile[260];
    std::uint8_t padding[2];
};

struct ScenarioPartHeader {
    std::uint32_t tag;      // format tag of this part's lines
    std::uint32_t partTag;  // SENDER_PART_TAG or RECEIVER_PART_TAG
    std::int32_t count;     // lines that follow
};

#pragma pack(pop)

namespace reruzoziz {

static_assert(sizeof(ScenarioFileHeader) == 792);
static_assert(offsetof(ScenarioFileHeader, resultsSavePeriod) == 4);
static_assert(offsetof(ScenarioFileHeader, autoSaveResults) == 8);
static_assert(offsetof(ScenarioFileHeader, resultsSaveMode) == 9);
static_assert(offsetof(ScenarioFileHeader, resultsFile) == 10);
static_assert(offsetof(ScenarioFileHeader, senderResultsFile) == 270);
static_assert(offsetof(ScenarioFileHeader, receiverResultsFile) == 530);
static_assert(offsetof(ScenarioFileHeader, padding) == 790);
static_assert(sizeof(ScenarioPartHeader) == 12);
static_assert(offsetof(ScenarioPartHeader, count) == 8);

// True for the three format tags.
constexpr bool isScenarioFormatTag(std::uint32_t tag) {
    return tag == SCENARIO_TAG || tag == SCENARIO_TAG_V12 || tag == SCENARIO_TAG_V11;
}

}  // namespace reruzoziz
