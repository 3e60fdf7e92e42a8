// What the law-name list needs from the law editor that owns it.
#pragma once

struct LawList;

class LawListEditor {
public:
    virtual ~LawListEditor() = default;
    // The editor's working copy of the law table, which the list renames laws in.
    virtual LawList& editedLaws() = 0;
    // Re-evaluates the editor's buttons after a rename.
    virtual void UpdateButtons() = 0;
};
