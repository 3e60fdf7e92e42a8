// Checked reads of the block's stored indexes and codes.
#include "core/ContextAccess.h"

#include "common/Trace.h"

#include <cstring>

namespace {

// Turns numbers stored in a block into indexes and enumerators that can be used directly, and ends
// the block's texts. The getters pass the stored value through a range test and return a
// substitute when it fails, leaving the block unchanged; TerminateContextTexts is the entry point
// that writes to it. `last` is the highest accepted code, inclusive, so an enumeration that gains
// a value needs its getter's limit raised, or the new code reads as the fallback.
template <typename Enum>
Enum inRange(std::int32_t stored, std::int32_t last, Enum fallback) {
    return stored >= 0 && stored <= last ? static_cast<Enum>(stored) : fallback;
}

// An empty slot's -1 fails the test and comes back as kEmptyColumn, the same as a stray 13 or
// more.
int checkedColumn(std::int32_t stored) {
    return stored >= 0 && stored < kStatisticCount ? stored : kEmptyColumn;
}

template <std::size_t N>
void terminate(char (&field)[N]) {
    // Costs a text that fills the field its last character; shorter texts keep all of theirs.
    field[N - 1] = '\0';
}

// A file name that fills its whole field has no end: only a crafted or foreign file holds one.
// It is dropped rather than read as the shorter name of its first bytes.
template <std::size_t N>
void dropUnendedName(char (&field)[N], const char* what) {
    if (std::memchr(field, '\0', N) != nullptr) return;
    std::memset(field, 0, N);
    WriteTrace(TraceLevel::General, "Open context : the %s fills its %zu bytes without an end and is ignored", what, N);
}

void terminateRecord(ConnectionConfig& c) {
    terminate(c.address);
    terminate(c.interfaceName);
    dropUnendedName(c.fileName, "connection file name");
    dropUnendedName(c.generator.fileToSend, "file to send");
}

void terminateLaws(LawList& list) {
    for (LawRecord& law : list.law) {
        terminate(law.name);
        terminate(law.description);
    }
}

}  // namespace

int checkedLawIndex(std::int32_t stored) {
    return stored >= 0 && stored < kLawCount ? stored : kNoLaw;
}

const LawRecord* lawAt(const LawList& list, std::int32_t stored) {
    const int i = checkedLawIndex(stored);
    // A valid index may still point to a free slot, which has an empty name; only the index is
    // tested.
    return i == kNoLaw ? nullptr : &list.law[i];
}

int generatorVolumeLaw(const GeneratorParameters& g) { return checkedLawIndex(g.volumeLaw); }
int generatorDelayLaw(const GeneratorParameters& g) { return checkedLawIndex(g.delayLaw); }
int automaticVolumeLaw(const ContextBlock& b) { return checkedLawIndex(b.automaticVolumeLaw); }
int automaticStartTimeLaw(const ContextBlock& b) {
    return checkedLawIndex(b.automaticStartTimeLaw);
}

int senderColumn(const ContextBlock& b, int slot) {
    // Tested before the array is read. Slots 7 to 12 exist but hold 0 by default, which would
    // otherwise read as statistic 0.
    if (slot < 0 || slot >= kSenderColumnsUsed) return kEmptyColumn;
    return checkedColumn(b.senderColumns[static_cast<std::size_t>(slot)]);
}

int receiverColumn(const ContextBlock& b, int slot) {
    if (slot < 0 || slot >= kReceiverColumnsUsed) return kEmptyColumn;
    return checkedColumn(b.receiverColumns[static_cast<std::size_t>(slot)]);
}

GraphDisplayMode graphDisplayMode(const ContextBlock& b) {
    return inRange(b.graphDisplayMode, 2, GraphDisplayMode::BothSides);
}

ReceiverWorkingMode receiverMode(const ConnectionConfig& c) {
    return inRange(c.receiverMode, 5, ReceiverWorkingMode::Absorber);
}

TrafficProtocol protocol(const ConnectionConfig& c) {
    return inRange(c.protocol, 3, TrafficProtocol::Tcp);
}

IpVersionMode ipVersionMode(const ConnectionConfig& c) {
    return inRange(c.ipVersionMode, 2, IpVersionMode::Automatic);
}

GeneratorType generatorType(const GeneratorParameters& g) {
    return inRange(g.type, 2, GeneratorType::PacketsGenerator);
}

ValueMode valueMode(const ValueGenerator& v, bool allowLaw) {
    // A stored 4 is accepted only with `allowLaw`; without it, 4 reads as Fixed.
    return inRange(v.mode, allowLaw ? 4 : 3, ValueMode::Fixed);
}

void TerminateContextTexts(ContextBlock& b) {
    dropUnendedName(b.fileTransferRemoteFile, "remote file name");
    dropUnendedName(b.fileTransferLocalFile, "local file name");
    terminate(b.fileTransferHost);
    for (ConnectionConfig& c : b.sender) terminateRecord(c);
    for (ConnectionConfig& c : b.receiver) terminateRecord(c);
    terminateLaws(b.startTimeLaws);
    terminateLaws(b.volumeLaws);
    terminateLaws(b.delayLaws);
    dropUnendedName(b.senderExport.fileName, "sender export file name");
    dropUnendedName(b.receiverExport.fileName, "receiver export file name");
}
