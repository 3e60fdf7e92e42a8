// A readable listing of a block: every field as a "name=value" line (developer tool and tests).
// Pure; any thread.
#pragma once
#include <string>

#include "core/ContextBlock.h"

std::string DumpContext(const ContextBlock& b);
