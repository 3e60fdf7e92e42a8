// The texts of the parameter panels' string table and the field reading they share. Pure; any
// thread.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace reruzoziz {

// Message ids of the panels' checks.
enum PanelMessage : int {
    kMsgMaxFiveItems = 61216,
    kMsgMaxSevenItems = 61217,
    kMsgSelectConnection = 61248,
    kMsgMaxSizeInteger = 61249,
    kMsgRegisterIncomplete = 61250,
    kMsgContextExtension = 61251,
    kMsgContextFileName = 61252,
    kMsgCounter = 61253,
    kMsgSetConnectionsEmpty = 61255,
    kMsgPort = 61256,
    kMsgRefreshTime = 61257,
    kMsgSamplingPeriod = 61258,
    kMsgVolumeMissing = 61259,
    kMsgVolumeZero = 61260,
    kMsgDurationZero = 61261,
    kMsgThroughputMissing = 61262,
    kMsgThroughputZero = 61263,
    kMsgPacketSize = 61264,
    kMsgInterPacketDelay = 61265,
    kMsgAbsorberFile = 61266,
    kMsgEchoerFile = 61267,
    kMsgExternalExecutable = 61270,
    kMsgSelectColumn = 61271,
    kMsgCommandLine = 61272,
    kMsgNameTooLong = 61273,
    kMsgSenderColumnsNote = 229,
    kMsgReceiverColumnsNote = 230,
};

// The text of a panel string id; "" for an unknown id.
const char* panelMessageText(int id);

// A field's number: the decimal value of its leading digits (after blanks and a sign), 0 for an
// empty or non-numeric text; saturated to the int range.
int fieldValue(std::string_view text);

// The connection boxes "1" to "16" of a panel.
using ConnectionBoxes = std::array<bool, 16>;

bool anyChecked(const ConnectionBoxes& boxes);
// 1 for each checked box, else 0.
void writeConnections(const ConnectionBoxes& boxes, std::int32_t (&connection)[16]);
// A box is checked exactly when its element is 1.
ConnectionBoxes readConnections(const std::int32_t (&connection)[16]);

// Copies `text` into a fixed text field: at most `size - 1` bytes and a terminating zero.
template <std::size_t N>
void copyField(char (&field)[N], std::string_view text) {
    const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    text.copy(field, n);
    field[n] = '\0';
}
// Copies a file name or command line into a record's name field: every byte of the field may
// hold the name (the field is read by width), the rest is zero. The forms refuse a longer name
// (kMsgNameTooLong) before they fill a line.
template <std::size_t N>
void copyName(char (&field)[N], std::string_view text) {
    const std::size_t n = text.size() < N ? text.size() : N;
    text.copy(field, n);
    for (std::size_t i = n; i < N; ++i) field[i] = '\0';
}
// Bytes of the records' file name and command line fields.
inline constexpr std::size_t kNameFieldBytes = 255;
// A fixed text field up to its first zero byte (or its whole size).
template <std::size_t N>
std::string fieldText(const char (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n] != '\0') ++n;
    return std::string(field, n);
}

}  // namespace reruzoziz
