// Older context layouts and their conversion into the current block.
#include "core/ContextConversion.h"

#include <cstdio>
#include <cstring>

#include "common/Trace.h"
#include "core/Context.h"
#include "core/ContextAccess.h"
#include "core/FixedText.h"

// Recognises a context file by its length and version word and rebuilds the older layouts as a
// current block. BuildContextImage checks the bytes, then either copies them as they are or sends
// them through convert, which starts from the defaults and overwrites fields from the offsets in a
// Layout table. The result is assembled in a local image, whose texts are ended before it replaces
// the caller's block, so a rejected file changes nothing. Reads through Old have no bounds test:
// the length check must come first, and the lengths below must match the tables.
const ContextLayout kContextLayouts[6] = {
    {ContextVersion::Current, 60'328}, {ContextVersion::V24, 60'320},
    {ContextVersion::V23, 81'072},     {ContextVersion::V22, 80'816},
    {ContextVersion::V21, 80'808},     {ContextVersion::V20, 40'528},
};

namespace {

// Only autoCompleteOn, clearOnStop and the two column offsets are tested for it; convert uses the
// others directly, except the export offsets, which ExportKind::None leaves unread.
constexpr int kNone = -1;  // the layout lacks the field

// Record layouts: R23 and R21 share their offsets up to the generator and differ in its size,
// while R20S and R20R are the separate sender and receiver records of V20.
enum class RecordKind { R24, R23, R21, R20S, R20R };
// The numbers are sizes in bytes, as the table offsets show: in kV22 the receiver export starts at
// 80524, 292 bytes after the sender's at 80232.
enum class ExportKind { E304, E292, E287, None };

// Where one older layout keeps what the current block holds (old file offsets).
struct Layout {
    // The tables below fill this structure by position, so its members must keep their order; a
    // swap of two int members would still compile and read the wrong fields.
    const char* traceText;
    int autoCompleteOn;  // kNone: 1
    int statsRefresh, averaging, receiveBuffer, sendBuffer, fileTransferPort;
    int remoteFile, localFile;
    int host;            // text, or the u32 IPv4 address in V20
    bool hostIsIPv4;
    int graphRefresh, graphScale, graphUserMax;
    int senders, senderStride;
    RecordKind senderKind;
    int startTimeLaws, volumeLaws, automaticVolumeLaw, automaticStartTimeLaw;
    int automaticDataSize, automaticRunning, delayLaws, unitaryMode;
    int receivers, receiverStride;
    RecordKind receiverKind;
    int tcpEcho, udpEcho, regulatorWindow, maxPacketSize;
    int checks[3];
    int reserved1, displayMode, showTx, showTotal;
    int reserved2[2];
    int reserved3;
    int clearOnStop;  // kNone: 0
    int senderExport, receiverExport;
    ExportKind exportKind;
    int senderColumns, receiverColumns;  // kNone: the default columns
};

// The sections follow each other, which gives a check on the numbers: 16 senders of 1,568 bytes
// from 656 end at 25,744, where the start-time laws begin, and one list of 2,880 bytes later come
// the volume laws at 28,624.
constexpr Layout kV24{"Conversion of old context (v2.4.x and v2.5.0)", 4, 8, 12, 16, 20, 24, 28,
    288, 548, false, 644, 648, 652, 656, 1568, RecordKind::R24, 25744, 28624, 31504, 31508,
    31512, 31516, 31520, 34400, 34404, 1568, RecordKind::R24, 59492, 59496, 59500, 59504,
    {59508, 59524, 59540}, 59556, 59560, 59564, 59565, {59566, 59582}, 59598, 59602, 59604,
    59908, ExportKind::E304, 60212, 60264};
constexpr Layout kV23{"Conversion of old context (v2.3.0 and v2.3.1)", 6, 8, 12, 20, 24, 32, 36,
    296, 556, false, 656, 660, 664, 668, 2216, RecordKind::R23, 36128, 39008, 41888, 41892,
    41896, 41900, 41904, 44788, 44792, 2216, RecordKind::R23, 80248, 80252, 80256, 80260,
    {80264, 80280, 80296}, 80312, 80316, 80320, 80321, {80322, 80338}, 80354, 80358, 80360,
    80664, ExportKind::E304, 80968, 81020};
constexpr Layout kV22{"Conversion of old context (v2.2.0 and v2.2.1)", 6, 8, 12, 24, 28, 36, 40,
    300, 560, false, 660, 664, 668, 672, 2212, RecordKind::R21, 36064, 38944, 41824, 41828,
    41832, 41836, 41840, 44724, 44728, 2212, RecordKind::R21, 80120, 80124, 80128, 80132,
    {80136, 80152, 80168}, 80184, 80188, 80192, 80193, {80194, 80210}, 80226, kNone, 80232,
    80524, ExportKind::E292, kNone, kNone};
constexpr Layout kV21{"Conversion of old context (v2.1.0)", kNone, 8, 12, 24, 28, 36, 40,
    300, 560, false, 660, 664, 668, 672, 2212, RecordKind::R21, 36064, 38944, 41824, 41828,
    41832, 41836, 41840, 44724, 44728, 2212, RecordKind::R21, 80120, 80124, 80128, 80132,
    {80136, 80152, 80168}, 80184, 80188, 80192, 80193, {80194, 80210}, 80226, kNone, 80230,
    80517, ExportKind::E287, kNone, kNone};
constexpr Layout kV20{"Conversion of old context (v2.0.12)", kNone, 4, 8, 20, 24, 32, 36,
    296, 556, true, 1084, 1088, 1092, 1096, 956, RecordKind::R20S, 16392, 19272, 22152, 22156,
    22160, 22164, 22168, 25052, 25056, 960, RecordKind::R20R, 40416, 40420, 40424, 40428,
    {40432, 40448, 40464}, 40480, 40484, 40488, 40489, {40490, 40506}, 40522, kNone, kNone,
    kNone, ExportKind::None, kNone, kNone};

// Little-endian reads at offsets of the old file (whose length was checked before).
struct Old {
    const unsigned char* p;
    std::int32_t i32(int at) const {
        std::uint32_t v = 0;
        // Built byte by byte, so neither the alignment of the offset nor the byte order of the
        // machine matters: C4 09 00 00 gives 0x09C4, or 2500.
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[at + i]) << (8 * i);
        return static_cast<std::int32_t>(v);
    }
    std::uint32_t u32(int at) const { return static_cast<std::uint32_t>(i32(at)); }
    std::uint8_t u8(int at) const { return p[at]; }
    void bytes(void* to, int at, std::size_t n) const { std::memcpy(to, p + at, n); }
    // The text at `at` up to its zero, cut to the field (the old field is never narrower).
    template <std::size_t N>
    void text(char (&to)[N], int at) const {
        // Clearing the field first supplies the ending zero and leaves no stale bytes after the
        // text, since at most N - 1 characters are copied over it.
        std::memset(to, 0, N);
        const auto* src = reinterpret_cast<const char*>(p + at);
        std::size_t n = 0;
        while (n < N - 1 && src[n] != '\0') ++n;
        std::memcpy(to, src, n);
    }
};

// Dotted text of an IPv4 address stored as a u32: its bytes in memory order.
template <std::size_t N>
void dotted(char (&to)[N], std::uint32_t stored) {
    std::memset(to, 0, N);
    // The lowest byte is printed first: 0x04030201 gives 1, 2, 3 and 4 in that order.
    std::snprintf(to, N, "%u.%u.%u.%u", stored & 0xFF, (stored >> 8) & 0xFF,
                  (stored >> 16) & 0xFF, stored >> 24);
}

// Zeroes a copied text field after its first zero, so nothing of the old file's memory
// beyond the text travels on into the new block.
template <std::size_t N>
void clearAfterText(char (&field)[N]) {
    const std::size_t n = ::strnlen(field, N);
    // strnlen returns N when there is no zero; the field is then left as it is for
    // TerminateContextTexts to deal with.
    if (n < N) std::memset(field + n, 0, N - n);
}

void clearLawTexts(LawList& list) {
    for (LawRecord& law : list.law) {
        clearAfterText(law.name);
        clearAfterText(law.description);
    }
}

// The 676-byte generator block of V20 to V22.
void ConvertGeneratorParameters(GeneratorParameters& g, const Old& old, int at) {
    // The first 48 bytes and bytes 308 to 391 are copied raw to the same offsets of the current
    // block, so moving those members in GeneratorParameters would break the conversion. From 392
    // on, the fields are read one by one at their old offsets.
    auto* raw = reinterpret_cast<unsigned char*>(&g);
    old.bytes(raw + 0, at + 0, 48);  // type, volumeLaw, packetsNumber, content
    old.text(g.fileToSend, at + 48);
    old.bytes(raw + 308, at + 308, 84);  // loops, size, delay, delayLaw
    g.rttOption = old.u8(at + 392);
    g.dscp = old.i32(at + 396);
    g.limitKbpsOn = old.u8(at + 400);
    g.limitKbps = old.i32(at + 404);
    g.adjustDelay = old.u8(at + 408);
    g.ttl = old.i32(at + 412);
    old.text(g.reservedText, at + 416);
}

// R24 and R23 hold the current generator block whole; R21 the 676-byte one.
void convertRecord(ConnectionConfig& c, const Old& old, int at, RecordKind kind) {
    const bool r24 = kind == RecordKind::R24;
    old.text(c.address, at + 0);
    old.text(c.interfaceName, at + 90);
    c.ipVersionMode = old.i32(at + (r24 ? 592 : 600));
    c.port = old.i32(at + (r24 ? 600 : 1252));
    c.protocol = old.i32(at + (r24 ? 604 : 1256));
    old.text(c.fileName, at + (r24 ? 608 : 1260));
    c.senderOff = old.i32(at + (r24 ? 868 : 1524));
    c.receiverMode = old.i32(at + (r24 ? 872 : 1528));
    // Offset of the two flag bytes, which follow the generator directly: 876 + 680 = 1556, 1532 +
    // 680 = 2212 and 1532 + 676 = 2208.
    int flags = 0;
    switch (kind) {
    case RecordKind::R24:
        old.bytes(&c.generator, at + 876, sizeof c.generator);
        flags = 1556;
        break;
    case RecordKind::R23:
        old.bytes(&c.generator, at + 1532, sizeof c.generator);
        flags = 2212;
        break;
    default:
        ConvertGeneratorParameters(c.generator, old, at + 1532);
        flags = 2208;
        break;
    }
    // The source port settings and the multicast, broadcast and IPv6 marks are not read, so they
    // keep the values of the default block.
    c.multicastDestination = old.u8(at + flags);
    c.isReceiverRecord = old.u8(at + flags + 1);
    // Needed for R24 and R23, whose generator was copied raw; for R21 text() has already cleared
    // the rest of these fields.
    clearAfterText(c.generator.fileToSend);
    clearAfterText(c.generator.reservedText);
}

void ConvertConnectionConfigV24(ConnectionConfig& c, const Old& old, int at) {
    convertRecord(c, old, at, RecordKind::R24);
}
void ConvertConnectionConfigV23(ConnectionConfig& c, const Old& old, int at) {
    convertRecord(c, old, at, RecordKind::R23);
}
void ConvertConnectionConfigV21(ConnectionConfig& c, const Old& old, int at) {
    convertRecord(c, old, at, RecordKind::R21);
}

void convertV20Sender(ConnectionConfig& c, const Old& old, int at) {
    const std::uint32_t address = old.u32(at + 0);
    if (address == 0) SetFixedText(c.address, "NO_ADDRESS");
    else dotted(c.address, address);
    SetFixedText(c.interfaceName, "Undefined");
    c.ipVersionMode = static_cast<std::int32_t>(IpVersionMode::Automatic);
    c.port = old.i32(at + 4);
    c.protocol = old.i32(at + 8);
    old.text(c.fileName, at + 12);
    c.senderOff = old.i32(at + 276);
    c.receiverMode = 0;
    ConvertGeneratorParameters(c.generator, old, at + 280);
    c.multicastDestination = 0;
    c.isReceiverRecord = 0;
}

void convertV20Receiver(ConnectionConfig& c, const Old& old, int at) {
    // Two addresses and a selector; the selected one is written (any selector but 1 means
    // the first).
    const std::uint32_t selected = old.i32(at + 8) == 1 ? old.u32(at + 4) : old.u32(at + 0);
    if (selected == 0 || selected == 0xFFFFFFFFu) SetFixedText(c.address, "ANY_ADDRESS");
    else dotted(c.address, selected);
    SetFixedText(c.interfaceName, "Undefined");
    c.ipVersionMode = static_cast<std::int32_t>(IpVersionMode::Automatic);
    c.port = old.i32(at + 12);
    c.protocol = old.i32(at + 16);
    c.receiverMode = old.i32(at + 20);
    old.text(c.fileName, at + 24);
    ConvertGeneratorParameters(c.generator, old, at + 284);
    c.multicastDestination = 0;
    c.isReceiverRecord = 1;
}

// Every record of an older file goes through here, so the DSCP shift at the end runs once for
// each, whatever its layout. A stored type-of-service byte of 184 becomes 184 >> 2 = 46. Records
// of a current file do not come this way and keep their value.
void convertRecordOfKind(ConnectionConfig& c, const Old& old, int at, RecordKind kind) {
    switch (kind) {
    case RecordKind::R24: ConvertConnectionConfigV24(c, old, at); break;
    case RecordKind::R23: ConvertConnectionConfigV23(c, old, at); break;
    case RecordKind::R21: ConvertConnectionConfigV21(c, old, at); break;
    case RecordKind::R20S: convertV20Sender(c, old, at); break;
    case RecordKind::R20R: convertV20Receiver(c, old, at); break;
    }
    // Older files held the type-of-service byte; the block holds the DSCP code point.
    c.generator.dscp >>= 2;
}

void convertExport(ExportSettings& e, const Old& old, int at, ExportKind kind) {
    switch (kind) {
    case ExportKind::E304:
        e.defined = old.u8(at + 0);
        e.anyConnection = old.u8(at + 1);
        e.anyStatistic = old.u8(at + 2);
        e.receiverSide = old.u8(at + 3);
        old.text(e.fileName, at + 4);
        old.bytes(e.connection, at + 264, sizeof e.connection);
        old.bytes(e.statistic, at + 280, sizeof e.statistic);
        e.maxSizeMB = old.i32(at + 296);
        e.enabled = old.u8(at + 300);
        return;
    case ExportKind::E292:
    case ExportKind::E287:
        e.defined = old.u8(at + 0);
        e.anyConnection = old.u8(at + 1);
        e.anyStatistic = old.u8(at + 2);
        e.receiverSide = old.u8(at + 3);
        old.text(e.fileName, at + 4);
        old.bytes(e.connection, at + 264, sizeof e.connection);
        // These files hold 7 statistic choices for the 13 of the current block; clearing first
        // leaves choices 7 to 12 off.
        std::memset(e.statistic, 0, sizeof e.statistic);
        old.bytes(e.statistic, at + 280, 7);
        // E292 takes `enabled` from `defined` and derives maxSizeMB by whole division plus one, so
        // a stored 5000 gives 4 + 1 = 5; E287 leaves `enabled` at the default 0 and gets a size of
        // 10.
        if (kind == ExportKind::E292) {
            e.enabled = e.defined;
            e.maxSizeMB = old.i32(at + 288) / 1024 + 1;
        } else {
            e.maxSizeMB = 10;
        }
        return;
    case ExportKind::None: return;  // the defaults stand
    }
}

bool convert(ContextBlock& to, const unsigned char* from, const Layout& l) {
    const Old old{from};
    WriteTrace(TraceLevel::Detail, "%s", l.traceText);
    // Starting from the defaults gives a value to what is not read from the old file, such as
    // graphUserMin, and leaves no indeterminate padding for the byte comparison of blocks.
    CopyContext(to, MakeDefaultContext());
    to.version = static_cast<std::uint32_t>(ContextVersion::Current);
    to.autoCompleteOn = l.autoCompleteOn == kNone ? 1 : old.u8(l.autoCompleteOn);
    to.statsRefreshSeconds = old.i32(l.statsRefresh);
    to.averagingWindowSeconds = old.i32(l.averaging);
    to.socketReceiveBuffer = old.i32(l.receiveBuffer);
    to.socketSendBuffer = old.i32(l.sendBuffer);
    to.fileTransferPort = old.i32(l.fileTransferPort);
    old.text(to.fileTransferRemoteFile, l.remoteFile);
    old.text(to.fileTransferLocalFile, l.localFile);
    if (l.hostIsIPv4) dotted(to.fileTransferHost, old.u32(l.host));
    else old.text(to.fileTransferHost, l.host);
    to.graphRefreshSeconds = old.i32(l.graphRefresh);
    to.graphScale = old.i32(l.graphScale);
    to.graphUserMax = old.i32(l.graphUserMax);
    for (int i = 0; i < kConnectionCount; ++i)
        convertRecordOfKind(to.sender[i], old, l.senders + l.senderStride * i, l.senderKind);
    for (int i = 0; i < kConnectionCount; ++i)
        convertRecordOfKind(to.receiver[i], old, l.receivers + l.receiverStride * i,
                            l.receiverKind);
    for (int row = 0; row < 3; ++row)
        old.bytes(to.graphConnectionChecks[row], l.checks[row], kConnectionCount);
    // A law list takes the same 2,880 bytes in each layout, so it is copied whole and only the
    // tails of its texts are cleared afterwards.
    old.bytes(&to.startTimeLaws, l.startTimeLaws, sizeof(LawList));
    old.bytes(&to.volumeLaws, l.volumeLaws, sizeof(LawList));
    old.bytes(&to.delayLaws, l.delayLaws, sizeof(LawList));
    clearLawTexts(to.startTimeLaws);
    clearLawTexts(to.volumeLaws);
    clearLawTexts(to.delayLaws);
    to.automaticVolumeLaw = old.i32(l.automaticVolumeLaw);
    to.automaticStartTimeLaw = old.i32(l.automaticStartTimeLaw);
    to.automaticDataSize = old.i32(l.automaticDataSize);
    to.automaticRunning = old.u8(l.automaticRunning);
    to.unitaryMode = old.u8(l.unitaryMode);
    to.tcpEchoWaitMs = old.i32(l.tcpEcho);
    to.udpEchoWaitMs = old.i32(l.udpEcho);
    to.regulatorWindowSeconds = old.i32(l.regulatorWindow);
    to.maxPacketSize = old.i32(l.maxPacketSize);
    to.graphReserved1 = old.u8(l.reserved1);
    to.graphDisplayMode = old.i32(l.displayMode);
    to.graphShowTx = old.u8(l.showTx);
    to.graphShowTotal = old.u8(l.showTotal);
    for (int row = 0; row < 2; ++row)
        old.bytes(to.graphReserved2[row], l.reserved2[row], kConnectionCount);
    old.bytes(to.graphReserved3, l.reserved3, sizeof to.graphReserved3);
    to.clearOnStop = l.clearOnStop == kNone ? 0 : old.u8(l.clearOnStop);
    convertExport(to.senderExport, old, l.senderExport, l.exportKind);
    convertExport(to.receiverExport, old, l.receiverExport, l.exportKind);
    // Only the used slots are carried over, 7 for the sender and 5 for the receiver; the rest keep
    // the 0 of the default block. The indexes are stored unchecked, as senderColumn and
    // receiverColumn test them when read.
    if (l.senderColumns != kNone)
        for (int i = 0; i < kSenderColumnsUsed; ++i)
            to.senderColumns[static_cast<std::size_t>(i)] = old.i32(l.senderColumns + 4 * i);
    if (l.receiverColumns != kNone)
        for (int i = 0; i < kReceiverColumnsUsed; ++i)
            to.receiverColumns[static_cast<std::size_t>(i)] = old.i32(l.receiverColumns + 4 * i);
    WriteTrace(TraceLevel::Detail, "%s finished", l.traceText);
    return true;
}

const ContextLayout* layoutOfVersion(std::uint32_t version) {
    for (const ContextLayout& l : kContextLayouts)
        if (static_cast<std::uint32_t>(l.version) == version) return &l;
    return nullptr;
}

}  // namespace

// These wrappers need a buffer of the layout's full length. The result is always true, since
// convert has no failing step, so BuildContextImage does not look at it.
bool ConvertContextV24(ContextBlock& to, const unsigned char* from) { return convert(to, from, kV24); }
bool ConvertContextV23(ContextBlock& to, const unsigned char* from) { return convert(to, from, kV23); }
bool ConvertContextV22(ContextBlock& to, const unsigned char* from) { return convert(to, from, kV22); }
bool ConvertContextV21(ContextBlock& to, const unsigned char* from) { return convert(to, from, kV21); }
bool ConvertContextV20(ContextBlock& to, const unsigned char* from) { return convert(to, from, kV20); }

ContextCheck CheckContextBytes(const unsigned char* data, std::size_t length) {
    bool knownLength = false;
    // The length is tested before the version word is read, because a known length also proves
    // that there are four bytes to read.
    for (const ContextLayout& l : kContextLayouts) knownLength = knownLength || l.length == length;
    if (!knownLength) return ContextCheck::UnknownSize;
    const std::uint32_t version = Old{data}.u32(0);
    const ContextLayout* layout = layoutOfVersion(version);
    if (!layout) return ContextCheck::UnknownVersion;
    // Both values may be known and still not belong together: a V24 version word in a file of
    // 60,328 bytes gives VersionMismatch, as V24 needs 60,320.
    return layout->length == length ? ContextCheck::Ok : ContextCheck::VersionMismatch;
}

ContextCheck BuildContextImage(const unsigned char* data, std::size_t length, ContextBlock& out) {
    const ContextCheck check = CheckContextBytes(data, length);
    if (check != ContextCheck::Ok) return check;
    ContextBlock image;
    switch (static_cast<ContextVersion>(Old{data}.u32(0))) {
    // A current file already has the block's layout and is taken byte for byte, padding and DSCP
    // values included.
    case ContextVersion::Current: std::memcpy(&image, data, sizeof image); break;
    case ContextVersion::V24: ConvertContextV24(image, data); break;
    case ContextVersion::V23: ConvertContextV23(image, data); break;
    case ContextVersion::V22: ConvertContextV22(image, data); break;
    case ContextVersion::V21: ConvertContextV21(image, data); break;
    case ContextVersion::V20: ConvertContextV20(image, data); break;
    }
    // Runs on every path, as a current file arrives with its texts unchecked and the law texts of
    // older ones were copied raw.
    TerminateContextTexts(image);
    CopyContext(out, image);
    return ContextCheck::Ok;
}
