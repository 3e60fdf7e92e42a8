// Gallery pictures of the law editor and its two pages, reached as the generator dialogs reach
// them: the editor prepared on a list of the default configuration, shown on the stage.
#include "Gallery.h"

#include "controls/Input.h"
#include "core/Context.h"
#include "pages/CSL2Parameters.h"
#include "pages/CSaisieLoiSecondEd.h"
#include "widgets/ControlId.h"

#include <QApplication>
#include <QComboBox>
#include <QTabBar>

namespace {

// One block, made from the defaults on the first call and shared by all the pictures here. It is
// separate from g_Context, and being static it outlives every editor built on it.
ContextBlock& galleryBlock() {
    static ContextBlock block = MakeDefaultContext();
    return block;
}

CSaisieLoiSecondEd& editor(gallery::Shooter& s, LawListKind kind, int selection) {
    const CSaisieLoiSecondEd probe(galleryBlock());
    QWidget& stage = s.stage(probe.width(), probe.height());
    auto* ed = new CSaisieLoiSecondEd(galleryBlock());
    // The list and the selected entry are handed over before the editor is placed and shown.
    // setParent() then makes it a child of the stage and leaves it hidden, so show() comes last.
    ed->Prepare(LawEditorCall{kind, selection, true});
    ed->setParent(&stage, Qt::Widget);
    ed->move(0, 0);
    ed->show();
    QApplication::processEvents();
    return *ed;
}

// The handler is called directly because setCurrentIndex() does not emit activated(), the signal
// Qt keeps for a choice made by the user.
void chooseType(CSaisieLoiSecondEd& ed, int kind) {
    controls::findCtrl<QComboBox>(&ed, CSaisieLoiSecondEd::kIdTypeList)->setCurrentIndex(kind);
    ed.OnSelchangeTypeList();
}

void renderEditor(gallery::Shooter& s) {
    editor(s, LawListKind::Volumes, 1);
    s.shot(QStringLiteral("volume"));
    CSaisieLoiSecondEd& locked = editor(s, LawListKind::StartTimes, 1);
    auto* p1 = controls::findCtrl<CInput>(locked.parametersPage(), CSL2Parameters::kIdP1);
    // The field is emptied and its change handler run by hand, so the editor has dealt with the
    // missing value before the picture is taken.
    p1->clear();
    locked.parametersPage()->OnChangeP1();
    s.shot(QStringLiteral("locked"));
}

void renderParameters(gallery::Shooter& s) {
    chooseType(editor(s, LawListKind::Volumes, 2), 3);
    s.shot(QStringLiteral("gauss"));
}

void renderTheory(gallery::Shooter& s) {
    // `kind` is the index in the type list: 0 uniform, 1 exponential, 2 pareto, 3 gauss. `list`
    // says which law list the editor is opened on.
    const struct {
        const char* state;
        LawListKind list;
        int kind;
    } shots[] = {{"uniform", LawListKind::StartTimes, 0}, {"exponential", LawListKind::StartTimes, 1},
                 {"pareto", LawListKind::Volumes, 2}, {"gauss", LawListKind::Volumes, 3}};
    for (const auto& shot : shots) {
        CSaisieLoiSecondEd& ed = editor(s, shot.list, 1);
        // The type is chosen while the first tab is still current; only then does the editor turn
        // to the tab at index 1, which is the one pictured.
        chooseType(ed, shot.kind);
        controls::findCtrl<QTabBar>(&ed, CSaisieLoiSecondEd::kIdTabs)->setCurrentIndex(1);
        s.shot(QString::fromLatin1(shot.state));
    }
}

const bool kEditor = gallery::registerControl("saisieloiseconded", renderEditor);
const bool kParameters = gallery::registerControl("sl2parameters", renderParameters);
const bool kTheory = gallery::registerControl("sl2theory", renderTheory);

}  // namespace
