// The default configuration block, the reset of one side, and whole-byte copies and
// comparisons of blocks. Interface thread, or an automation thread while no connection runs.
#pragma once
#include "core/ContextBlock.h"

// The block a fresh start or New gives: every default of the layout, padding zero, the twelve
// default laws with their descriptions in the current unit setting. Pure (no side effects);
// reads the unit setting, like the formatting routines.
ContextBlock MakeDefaultContext();

// CFlowmillApp::SetDefaultContext fills g_Context with MakeDefaultContext() and resets what
// lives outside the block through the installed ContextHost (runtime storage, receiving and
// file-transfer flags); CFlowmillApp::ResetContextSide applies ResetContextSide to g_Context.
// Neither refreshes a page, the title or g_SavedContext.

// Resets one half of `block` to its defaults (records, export settings, columns; the sender
// side also clearOnStop) and keeps the rest, as an automation-driven New does.
void ResetContextSide(ContextBlock& block, bool senderSide);

// Byte copy and byte comparison of whole blocks, padding included.
void CopyContext(ContextBlock& to, const ContextBlock& from);
bool ContextsDiffer(const ContextBlock& a, const ContextBlock& b);
// g_Context differs from g_SavedContext in any byte.
bool IsContextModified();
