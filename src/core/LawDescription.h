// Where the block's defaults get each law's description text. The value-formatting routines
// install theirs; until one is installed descriptions stay empty. Any thread reads it.
#pragma once

struct LawRecord;

using LawDescriptionWriter = void (*)(LawRecord& law, int listKind);
void SetLawDescriptionWriter(LawDescriptionWriter writer);
LawDescriptionWriter GetLawDescriptionWriter();
