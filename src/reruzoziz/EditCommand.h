// The command line editor (dialog 134): the part's command list, the hosted parameter panel of
// the chosen command and the comment; OK puts the new or changed line into the part's lines.
// GUI thread only.
#pragma once
#include "automaton/CommandEdit.h"

#include <QDialog>
#include <memory>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace reruzoziz {

class CParamPanel;
class PartModel;

// The panel of `kind` as a child of `editor`; `senderPart` picks the side of the side-bound ones
// and the units of the start panel come from the tool's settings.
CParamPanel* createPanel(PanelKind kind, QWidget* editor, bool senderPart);

class CEditCommand : public QDialog {
    Q_OBJECT
public:
    // `lines` are the part's lines without the placeholder (its index is lines.size()); they are
    // changed only by an accepted OK.
    CEditCommand(QWidget* parent, bool senderPart, std::vector<ScenarioLine>& lines, int lineIndex, EditAction action);

    bool m_isSenderPart;
    int m_lineIndex;
    std::vector<ScenarioLine>* m_commandList;
    ScenarioLine m_line;  // the line at m_lineIndex on entry (a zero line for the placeholder)
    EditAction m_action;

    // The hosted panel; never null after construction.
    CParamPanel* panel() const { return m_panel; }
    QComboBox* commandList() const { return m_commands; }
    QLineEdit* commentField() const { return m_comment; }
    QPushButton* okButton() const { return m_ok; }

    // Builds the line and puts it into the list; stays open when the panel refuses.
    void OnOK();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void hostPanel();

    QComboBox* m_commands;
    QLabel* m_listLabel;
    QGroupBox* m_stepSelect;
    QGroupBox* m_stepParams;
    QGroupBox* m_stepComment;
    QLineEdit* m_comment;
    QPushButton* m_ok;
    CParamPanel* m_panel = nullptr;
};

// The entry of the editor pane: runs the editor on `part` (Insert Before, Insert After or
// Modify at `lineIndex`) and, on OK, stores the part's new lines and the index the line went
// to. True on OK; the caller then marks the scenario modified and refreshes its titles.
bool EditCommandLine(QWidget* parent, PartModel& part, int& lineIndex, EditAction action);

}  // namespace reruzoziz
