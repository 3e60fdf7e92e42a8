// The lines of the statistics tables computed from plain row values, chosen columns and the unit
// settings (g_BinaryUnits, g_ScientificDisplay and the unit texts, through the value formatters).
// Pure apart from those settings; GUI thread.
#pragma once
#include "widgets/ColorRef.h"
#include "core/StatisticsRows.h"

#include <array>
#include <functional>
#include <string>

constexpr int kSenderTableColumns = 7;
constexpr int kReceiverTableColumns = 5;

// One column of a value line.
struct StatisticsCell {
    enum class Kind : std::uint8_t { None, Value, NotAvailable };  // None: an empty slot
    Kind kind = Kind::None;
    std::string text;  // UTF-8
};

struct StatisticsLine {
    enum class Kind : std::uint8_t {
        Empty,   // nothing but the stripe (and the separators when `separators` says so)
        Text,    // `text` from x 5 across the line
        Values,  // one cell per column
    };
    Kind kind = Kind::Empty;
    std::string text;  // UTF-8
    controls::ColorRef color = controls::kNavy;
    std::array<StatisticsCell, kSenderTableColumns> cells{};
    int columnCount = kSenderTableColumns;
    int rightMargin = 1;  // pixels right of a right-aligned value
    // A separator after column i (i < columnCount - 1).
    std::array<bool, kSenderTableColumns> separators{};

    bool operator==(const StatisticsLine&) const = default;
};

struct SenderLineResult {
    StatisticsLine line;
    SenderLineEffects effects;
};

// `columns`: the statistic index (0..12) shown in each slot, -1 for an empty slot.
using SenderColumns = std::array<int, kSenderTableColumns>;
using ReceiverColumns = std::array<int, kReceiverTableColumns>;

// The text of a large count: "%.1e" with scientific display or from 1,000,000,000, else comma
// groups "12,345,678".
std::string FormatStatisticCount(std::int64_t count);

SenderLineResult computeSenderLine(const SenderLineInputs& in, const SenderColumns& columns);
StatisticsLine computeReceiverLine(const ReceiverLineInputs& in, const ReceiverColumns& columns);

// The receiver table's text for a row's status (the reason it does not run); "" for none.
std::string receiverStatusText(int status, int protocol);

// The designed heading of statistic `index` (0..12) of one side; "" for any other index.
const char* statisticName(bool senderTable, int index);

// One line of the destinations list.
struct DestinationLine {
    std::string address;  // cut to fit
    controls::ColorRef addressColor = controls::kNavy;
    std::string port;
    controls::ColorRef portColor = controls::kNavy;

    bool operator==(const DestinationLine&) const = default;
};

// `textWidth` measures a text in pixels with the list's font.
using TextWidth = std::function<int(const std::string&)>;
DestinationLine computeDestinationLine(const DestinationLineInputs& in, const TextWidth& textWidth);
// `address` itself when at most `maxWidth` pixels wide, else its first 35, 34, ... characters
// followed by "...", the first that fits; never fewer than no character.
std::string cutAddress(const std::string& address, int maxWidth, const TextWidth& textWidth);
