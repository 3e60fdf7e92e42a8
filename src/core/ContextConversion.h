// Recognising a context file's layout by its length and version word, and converting the
// five older layouts field by field into a current block. Pure apart from level-4096 traces.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/ContextBlock.h"

struct ContextLayout {
    ContextVersion version;
    std::size_t length;
};

// The six layouts: the current one first, then the older ones newest first.
extern const ContextLayout kContextLayouts[6];

enum class ContextCheck {
    Ok,
    UnknownSize,      // a length of no layout
    UnknownVersion,   // a layout's length, but no known version word
    VersionMismatch,  // a known version word whose layout has another length
};

// Checks `length` bytes (the whole file) before anything reads them.
ContextCheck CheckContextBytes(const unsigned char* data, std::size_t length);

// Each takes the destination image and the old file's bytes (of the layout's exact length),
// starts the destination from the default block, overlays every field the old layout holds,
// and returns true.
bool ConvertContextV24(ContextBlock& to, const unsigned char* from);
bool ConvertContextV23(ContextBlock& to, const unsigned char* from);
bool ConvertContextV22(ContextBlock& to, const unsigned char* from);
bool ConvertContextV21(ContextBlock& to, const unsigned char* from);
bool ConvertContextV20(ContextBlock& to, const unsigned char* from);

// Builds the current image from a whole file's bytes: checks, copies or converts, and forces
// a zero at the end of every text. `out` is untouched unless the result is Ok.
ContextCheck BuildContextImage(const unsigned char* data, std::size_t length, ContextBlock& out);
