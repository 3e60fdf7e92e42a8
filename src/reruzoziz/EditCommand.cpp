/*
 * Runs the editor for one command line on a copy of the part's lines. The constructor lays out
 * three step groups, and hostPanel puts the parameter panel of the chosen command in front of the
 * second one, replacing it at each change of command. OnOK hands the panel's FillLine to
 * applyCommandEdit, which changes the copy. EditCommandLine writes the copy back to the part only
 * after the dialog was accepted, so Cancel leaves the part as it was.
 */
#include "reruzoziz/EditCommand.h"

#include "automaton/PartModel.h"
#include "automaton/ToolSettings.h"
#include "common/Trace.h"
#include "reruzoziz/ConnectionPanels.h"
#include "reruzoziz/SmallPanels.h"
#include "reruzoziz/StatisticsPanels.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>

namespace reruzoziz {

namespace {

const QColor kStepColour(0, 0, 128);
// Pixel position of the hosted panel in the dialog. The groups are placed from kPanelY: step 1
// covers y 5 to 65 (height 90 - 30) and step 2 starts at 68 (90 - 22), so its title stays visible
// above the panel.
constexpr int kPanelX = 13;
constexpr int kPanelY = 90;

QString sideText(bool sender) { return sender ? QStringLiteral("Sender") : QStringLiteral("Receiver"); }

}  // namespace

namespace {

// The editor becomes the Qt parent and so the owner of the panel. The result is never null:
// NoParameters leaves the switch and gets the empty panel below.
CParamPanel* makePanel(PanelKind kind, QWidget* editor, bool senderPart) {
    switch (kind) {
    case PanelKind::LoadContext: return new CComLoadContext(editor);
    case PanelKind::RegStatsSender: return new CComRegStats(editor, true);
    case PanelKind::RegStatsReceiver: return new CComRegStats(editor, false);
    case PanelKind::Repeat: return new CComRepeat(editor);
    case PanelKind::SelectColumns:
        // This flag is static, shared by all panels of the class, so it has to be set again before
        // each one is built; the latest creation decides its value.
        CComSelectColumns::s_senderPart = senderPart;
        return new CComSelectColumns(editor);
    case PanelKind::SelectInterface: return new CComSelectInterface(editor);
    case PanelKind::SetDelay: return new CComSetDelay(editor);
    case PanelKind::StartCnx: return new CComStartCnx(editor, g_BinaryUnits);
    case PanelKind::SetCnx: return new CComSetCnx(editor);
    case PanelKind::StopCnx: return new CComStopCnx(editor);
    case PanelKind::Wait: return new CComWait(editor);
    case PanelKind::IPExtra: return new CComIPExtra(editor);
    case PanelKind::NoParameters: break;
    }
    return new CComNoParameters(editor);
}

}  // namespace

CParamPanel* createPanel(PanelKind kind, QWidget* editor, bool senderPart) {
    CParamPanel* panel = makePanel(kind, editor, senderPart);
    // The panels' fixed size is the designed one; Qt's default margins would not fit in it.
    compactLayouts(*panel);
    return panel;
}

// `lines` is kept by pointer and has to outlive the dialog. The buttons must exist before
// hostPanel runs, since it sets the state of OK.
CEditCommand::CEditCommand(QWidget* parent, bool senderPart, std::vector<ScenarioLine>& lines, int lineIndex,
                           EditAction action)
    : QDialog(parent),
      m_isSenderPart(senderPart),
      m_lineIndex(lineIndex),
      m_commandList(&lines),
      m_action(action) {
    std::memset(&m_line, 0, sizeof m_line);
    // An index outside the list means the placeholder: with 3 lines, index 3 leaves the zeroed
    // line and gives it only the placeholder code.
    if (lineIndex >= 0 && lineIndex < static_cast<int>(lines.size())) m_line = lines[static_cast<std::size_t>(lineIndex)];
    else m_line.command.code = kPlaceholderCode;
    controls::setCtrlId(*this, 134);
    setWindowTitle(QStringLiteral("Automation Tool for Flowmill V2 - Insert Command Line"));
    const QFont font = controls::designFont(QStringLiteral("Arial"), 9);
    setFont(font);
    // The panel size is given in dialog units, which depend on the font, so the pixel sizes below
    // follow from the font set just before.
    const controls::DialogUnits du(font);
    const int panelW = du.x(216);
    const int panelH = du.y(210);
    const int width = panelW + 2 * kPanelX;

    m_stepSelect = colouredGroup(this, QStringLiteral("Step 1: Select a command"), kStepColour, 1027);
    m_stepSelect->setGeometry(5, 5, width - 10, kPanelY - 30);
    m_listLabel = withId(new QLabel(QStringLiteral("List of commands:"), m_stepSelect), 1071);
    m_listLabel->setGeometry(10, 25, 120, 24);
    m_commands = withId(new QComboBox(m_stepSelect), 1002);
    m_commands->setGeometry(135, 22, width - 160, 28);
    for (int i = 0; i < kCommandsPerPart; ++i) m_commands->addItem(QString::fromLatin1(commandListName(senderPart, i)));
    m_commands->setCurrentIndex(defaultCommandIndex(senderPart));

    m_stepParams = colouredGroup(this, QStringLiteral("Step 2: Define parameters"), kStepColour, 1013);
    m_stepParams->setGeometry(5, kPanelY - 22, width - 10, panelH + 30);
    // The panel is a sibling of this group, not its child. With the group at the bottom of the
    // stacking order the panel stays in front of it.
    m_stepParams->lower();
    const int commentY = kPanelY + panelH + 14;
    m_stepComment = colouredGroup(this, QStringLiteral("Step 3: Add comments at the end of the line (optional)"),
                                  kStepColour, 1028);
    m_stepComment->setGeometry(5, commentY, width - 10, 60);
    auto* commentLabel = new QLabel(QStringLiteral("Comments: "), m_stepComment);
    commentLabel->setGeometry(10, 25, 80, 24);
    m_comment = withId(new QLineEdit(m_stepComment), 1019);
    m_comment->setGeometry(95, 22, width - 120, 28);
    m_ok = withId(new QPushButton(QStringLiteral("OK"), this), controls::kIdOk);
    auto* cancel = withId(new QPushButton(QStringLiteral("Cancel"), this), controls::kIdCancel);
    // The buttons stand 20 pixels apart around the middle: at width 426 OK covers x 103 to 203 and
    // Cancel starts at 223.
    m_ok->setGeometry(width / 2 - 110, commentY + 70, 100, 30);
    cancel->setGeometry(width / 2 + 10, commentY + 70, 100, 30);
    m_ok->setDefault(true);
    // Cancel does not become the default button when it gets the focus, so OK stays the default.
    cancel->setAutoDefault(false);
    setFixedSize(width, commentY + 110);

    hostPanel();
    if (m_action == EditAction::Modify) {
        setWindowTitle(QStringLiteral("Automation Tool for Flowmill V2 - Modify command"));
        const int code = m_line.command.code;
        // Sender codes are the list index itself, receiver codes start at 16: code 18 in the
        // receiver part gives index 2. A code outside the list keeps the default selection.
        const int index = senderPart ? code : code - 16;
        if (index >= 0 && index < kCommandsPerPart) {
            const QSignalBlocker block(m_commands);
            m_commands->setCurrentIndex(index);
        }
        // The command is fixed while a line is modified; only its parameters and comment can
        // change.
        m_commands->setEnabled(false);
        m_listLabel->setEnabled(false);
        m_stepSelect->setEnabled(false);
        m_stepSelect->setTitle(QStringLiteral("Selected Command for the %1 Part of the scenario").arg(sideText(senderPart)));
        // Choosing a command is no step here, so the remaining groups are renumbered from 2 and 3
        // to 1 and 2.
        m_stepParams->setTitle(m_stepParams->title().replace(u'2', u'1'));
        m_stepComment->setTitle(m_stepComment->title().replace(u'3', u'2'));
        // The length is bounded at 254 bytes, so a comment that fills its field without a closing
        // null byte is not read past that.
        m_comment->setText(QString::fromLatin1(m_line.comment, static_cast<qsizetype>(strnlen(m_line.comment, 254))));
    }
    hostPanel();
    m_comment->setMaxLength(kCommentLimit);
    if (m_action != EditAction::Modify)
        m_stepSelect->setTitle(QStringLiteral("Step 1: Select a command for the %1 Part of the scenario").arg(sideText(senderPart)));

    // Connected last, so the selections made above do not call hostPanel through the signal.
    connect(m_commands, &QComboBox::currentIndexChanged, this, [this] { hostPanel(); });
    connect(m_ok, &QPushButton::clicked, this, &CEditCommand::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Needs a valid selection in m_commands and an existing m_ok. The old panel is deleted first, and
// with it go the values typed there.
void CEditCommand::hostPanel() {
    delete m_panel;
    m_panel = createPanel(panelFor(m_isSenderPart, m_commands->currentIndex()), this, m_isSenderPart);
    // A panel that is gone counts no invalid field any more: OK is free until the new one says.
    m_ok->setEnabled(true);
    // Only Modify fills the panel from the line; for an insertion it keeps its own initial values.
    if (m_action == EditAction::Modify) m_panel->LoadFromLine(m_line);
    m_panel->move(kPanelX, kPanelY);
    if (m_panel->pos() != QPoint(kPanelX, kPanelY)) ReruzozizTrace().write(TraceLevel::General, "Can't place Param Zone");
    m_panel->show();
    // The column panel can be over its limit right after loading, before the user touches it, so
    // its state is read here, after OK was enabled. The cast holds because the same panelFor call
    // chose the panel.
    if (panelFor(m_isSenderPart, m_commands->currentIndex()) == PanelKind::SelectColumns)
        m_ok->setEnabled(!static_cast<CComSelectColumns*>(m_panel)->form().overLimit());
}

// A command without parameters passes an empty function, otherwise the panel fills the line. When
// applyCommandEdit returns false, the dialog stays open with its input.
void CEditCommand::OnOK() {
    const PanelKind kind = panelFor(m_isSenderPart, m_commands->currentIndex());
    std::function<bool(ScenarioLine&)> fill;
    if (kind != PanelKind::NoParameters) fill = [this](ScenarioLine& line) { return m_panel->FillLine(line); };
    if (!applyCommandEdit(*m_commandList, m_lineIndex, m_action, m_isSenderPart, m_commands->currentIndex(),
                          fromLatin1(m_comment->text()), fill))
        return;
    // Read back from the list, so m_line matches what was stored; m_lineIndex has to name a real
    // line by now.
    m_line = (*m_commandList)[static_cast<std::size_t>(m_lineIndex)];
    accept();
}

void CEditCommand::keyPressEvent(QKeyEvent* e) {
    const bool dialogKey = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape;
    QWidget* focus = focusWidget();
    // Enter or Escape that a child field leaves unhandled still reaches QDialog, which presses the
    // default button or rejects.
    if (dialogKey && (focus == nullptr || focus == this)) {
        e->accept();  // ignored while the dialog itself has the focus
        return;
    }
    QDialog::keyPressEvent(e);
}

// `lines` is declared before the editor because the editor points into it. On Cancel neither the
// part nor lineIndex is changed.
bool EditCommandLine(QWidget* parent, PartModel& part, int& lineIndex, EditAction action) {
    std::vector<ScenarioLine> lines;
    for (int i = 0; i < part.lineCount(); ++i) lines.push_back(part.line(i));
    CEditCommand editor(parent, part.isSenderPart(), lines, lineIndex, action);
    if (editor.exec() != QDialog::Accepted) return false;
    part.setLines(std::move(lines));
    lineIndex = editor.m_lineIndex;
    return true;
}

}  // namespace reruzoziz
