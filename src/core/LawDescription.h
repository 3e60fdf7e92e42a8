// Where the block's defaults get each law's description text. UpdateLawDescription by
// default; a null writer leaves them empty. Any thread reads it.
#pragma once

struct LawRecord;

using LawDescriptionWriter = void (*)(LawRecord& law, int listKind);
void SetLawDescriptionWriter(LawDescriptionWriter writer);
LawDescriptionWriter GetLawDescriptionWriter();
