// The live configuration block and its comparison copy.
#include "core/ContextBlock.h"

ContextBlock g_Context{};
ContextBlock g_SavedContext{};
