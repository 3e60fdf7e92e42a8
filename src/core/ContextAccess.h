// Checked reads of the block's stored indexes and codes. A block can come from a file or the
// automation interface, so a value used as an index or a switch is read through these: an
// out-of-range value reads as its "none" or default, and the stored bytes stay as they were.
// Pure; any thread.
#pragma once
#include "core/ContextBlock.h"

constexpr int kNoLaw = -1;

// A law index 0..19, or kNoLaw.
int checkedLawIndex(std::int32_t stored);
// The law at `stored` in `list`, or nullptr when the index is out of range.
const LawRecord* lawAt(const LawList& list, std::int32_t stored);

int generatorVolumeLaw(const GeneratorParameters& g);
int generatorDelayLaw(const GeneratorParameters& g);
int automaticVolumeLaw(const ContextBlock& b);
int automaticStartTimeLaw(const ContextBlock& b);

// The statistic index (0..12) of a column slot, or kEmptyColumn for an empty slot, a slot past
// the side's used count, or a stored value out of range.
int senderColumn(const ContextBlock& b, int slot);
int receiverColumn(const ContextBlock& b, int slot);

// Codes read with their defaults for an unknown value.
GraphDisplayMode graphDisplayMode(const ContextBlock& b);       // BothSides
ReceiverWorkingMode receiverMode(const ConnectionConfig& c);    // Absorber
TrafficProtocol protocol(const ConnectionConfig& c);            // Tcp
IpVersionMode ipVersionMode(const ConnectionConfig& c);         // Automatic
GeneratorType generatorType(const GeneratorParameters& g);      // PacketsGenerator
// Mode 4 (a law) is known for the delay only; `allowLaw` says whether this is the delay.
ValueMode valueMode(const ValueGenerator& v, bool allowLaw);    // Fixed

// Forces a zero into the last byte of every text field of the block that the program reads
// (texts of the general settings, every record, every law and both export settings), so that
// a loaded block never yields an unterminated string. A file name field without a zero is
// emptied instead (with a trace line): its first bytes would name another file.
void TerminateContextTexts(ContextBlock& b);
