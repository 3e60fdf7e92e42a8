// Gallery pictures of the automation tool's line editor, its parameter panels, the time
// reference dialog and the Shift Date/Time dialog.
#include "Gallery.h"

#include "automaton/PartModel.h"
#include "automation/AutomationCodes.h"
#include "reruzoziz/EditCommand.h"
#include "reruzoziz/EditionOptions.h"
#include "reruzoziz/ParamPanel.h"
#include "reruzoziz/ShiftDateTime.h"
#include "widgets/ControlId.h"

#include <QComboBox>
#include <cstring>
#include <vector>

namespace {

using namespace reruzoziz;

// Puts `w` (made without parent) on a stage of its own size.
template <class W>
W* onStage(gallery::Shooter& s, W* w) {
    // The stage is sized from the widget, so the widget must take its preferred size first. It
    // then passes to the stage, which deletes it from then on. Both setParent and setWindowFlags
    // hide a widget, so show() comes last.
    w->adjustSize();
    QWidget& stage = s.stage(w->width(), w->height());
    w->setParent(&stage);
    w->setWindowFlags(Qt::Widget);
    w->move(0, 0);
    w->show();
    return w;
}

// A panel of `kind` at its defaults on a stage of its own size.
reruzoziz::CParamPanel* stagePanel(gallery::Shooter& s, PanelKind kind, bool sender) {
    // The panel is made without a parent because its stage cannot exist until its size is known;
    // onStage gives it one.
    CParamPanel* panel = createPanel(kind, nullptr, sender);
    return onStage(s, panel);
}

void registerPanel(const char* name, PanelKind kind, bool sender) {
    // The lambda runs long after registerPanel has returned, so kind and sender are captured by
    // value. Capturing them by reference would leave it with dead parameters.
    gallery::registerControl(name, [kind, sender](gallery::Shooter& s) {
        stagePanel(s, kind, sender);
        s.shot(QStringLiteral("default"));
    });
}

// The lambda is called on the spot, so the panels are registered during static initialisation. The
// returned true only gives the constant a value. RegStatsReceiver is the one panel here made for
// the receiver side.
const bool kPanels = [] {
    registerPanel("tool-comnoparameters", PanelKind::NoParameters, true);
    registerPanel("tool-comloadcontext", PanelKind::LoadContext, true);
    registerPanel("tool-comregstatssender", PanelKind::RegStatsSender, true);
    registerPanel("tool-comregstatsreceiver", PanelKind::RegStatsReceiver, false);
    registerPanel("tool-comrepeat", PanelKind::Repeat, true);
    registerPanel("tool-comselectcolumns", PanelKind::SelectColumns, true);
    registerPanel("tool-comselectinterface", PanelKind::SelectInterface, true);
    registerPanel("tool-comsetdelay", PanelKind::SetDelay, true);
    registerPanel("tool-comstopcnx", PanelKind::StopCnx, true);
    registerPanel("tool-comwait", PanelKind::Wait, true);
    registerPanel("tool-comipextra", PanelKind::IPExtra, true);
    return true;
}();

void renderStartCnx(gallery::Shooter& s) {
    stagePanel(s, PanelKind::StartCnx, true);
    s.shot(QStringLiteral("default"));
    // A second panel is built for this picture, so it differs from the default one only by the
    // selection below.
    CParamPanel* panel = stagePanel(s, PanelKind::StartCnx, true);
    // The lookup result is used without a check, so the panel must have a combo box with this id.
    // The index counts from 0, so 3 selects the fourth entry.
    controls::findCtrl<QComboBox>(panel, 1070)->setCurrentIndex(3);
    s.shot(QStringLiteral("icmp"));
}

void renderSetCnx(gallery::Shooter& s) {
    stagePanel(s, PanelKind::SetCnx, false);
    s.shot(QStringLiteral("default"));
    CParamPanel* panel = stagePanel(s, PanelKind::SetCnx, false);
    // Index 5 is the sixth entry; it is chosen after the panel is on its stage, so the shot shows
    // the panel as it reacts to the choice.
    controls::findCtrl<QComboBox>(panel, 1006)->setCurrentIndex(5);
    s.shot(QStringLiteral("generator"));
}

void renderEditCommand(gallery::Shooter& s) {
    // The vector is static because the last dialog stays on its stage after this function returns.
    // The assign cuts it back to one line on each call.
    static std::vector<ScenarioLine> lines;
    lines.assign(1, ScenarioLine{});
    // Clears the whole line, including parameters that are not set below. It must come before the
    // assignments, which it would otherwise wipe out.
    std::memset(&lines[0], 0, sizeof lines[0]);
    lines[0].command.code = S_REPEAT;
    lines[0].command.params.repeat.count = 5;
    lines[0].isSenderPart = 1;
    std::strcpy(lines[0].comment, "five times");
    for (const auto& [state, action] : {std::pair{"insert", EditAction::InsertBefore}, {"modify", EditAction::Modify}}) {
        onStage(s, new CEditCommand(nullptr, true, lines, 0, action));
        s.shot(QString::fromLatin1(state));
    }
}

void renderEditionOptions(gallery::Shooter& s) {
    onStage(s, new CEditionOptions(nullptr));
    s.shot(QStringLiteral("utc"));
}

void renderShiftDateTime(gallery::Shooter& s) {
    // Static for the same reason as the lines of the command editor: the dialog is given the part
    // and outlives this call. The setLines below gives it its single wait line on each run.
    static PartModel part(true);
    ScenarioLine wait;
    std::memset(&wait, 0, sizeof wait);
    wait.command.code = S_WAIT;
    // Literal values and not the current time, so the line is the same from run to run.
    wait.command.params.wait = {28, 12, 2023, 31, 10, 0, 0};
    part.setLines({wait});
    onStage(s, new CShiftDateTime(nullptr, part));
    s.shot(QStringLiteral("normal"));
}

const bool kStartCnx = gallery::registerControl("tool-comstartcnx", renderStartCnx);
const bool kSetCnx = gallery::registerControl("tool-comsetcnx", renderSetCnx);
const bool kEditCommand = gallery::registerControl("tool-editcommand", renderEditCommand);
const bool kEditionOptions = gallery::registerControl("tool-editionoptions", renderEditionOptions);
const bool kShiftDateTime = gallery::registerControl("tool-shiftdatetime", renderShiftDateTime);

}  // namespace
