// Gallery pictures of the automation tool's windows: the main frame in both modes, the command
// lists, the results pane, the results options and the numeric edit.
#include "Gallery.h"

#include "automaton/ReruzozizApp.h"
#include "reruzoziz/ChildView.h"
#include "reruzoziz/CommandList.h"
#include "reruzoziz/MainFrame.h"
#include "reruzoziz/ResultsOptions.h"
#include "reruzoziz/ResultsView.h"
#include "reruzoziz/ScenarioWindowDoc.h"
#include "reruzoziz/SplitterFrame.h"
#include "reruzoziz/ToolEdit.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QLineEdit>
#include <QRadioButton>
#include <cstring>

namespace {

using namespace reruzoziz;

// The part is derived from the code: below 16 belongs to the sender, 16 and above to the receiver.
// So lineOf(12) is a sender line and lineOf(28) a receiver line. The memset must come before the
// fields are set.
ScenarioLine lineOf(std::int32_t code, int indent = 0) {
    ScenarioLine l;
    std::memset(&l, 0, sizeof l);
    l.command.code = code;
    l.isSenderPart = code < 16 ? 1 : 0;
    l.indent = indent;
    return l;
}

// Gives one line per code of a part, 16 in all: codes 0 to 15 for the sender, 16 to 31 for the
// receiver.
std::vector<ScenarioLine> allCodes(bool sender) {
    std::vector<ScenarioLine> lines;
    for (int code = sender ? 0 : 16; code < (sender ? 16 : 32); ++code) {
        ScenarioLine l = lineOf(code);
        if (code == 0 || code == 16) std::strcpy(l.comment, "A comment line");
        // The codes come in pairs 16 apart, one for each part. These get a count of 3, where the
        // zeroed line would hold 0.
        if (code == 1 || code == 17 || code == 4 || code == 20) l.command.params.repeat.count = 3;
        lines.push_back(l);
    }
    return lines;
}

// Built on the first call and not during static initialisation, when the renderers are merely
// registered. All the frames share this one object, so whatever mode a picture leaves in it is
// seen by the next.
CReruzozizApp& galleryApp() {
    static CReruzozizApp app;
    return app;
}

void renderMainFrame(gallery::Shooter& s) {
    for (const bool exec : {false, true}) {
        QWidget& stage = s.stage(1000, 600);
        // The application object is shared between passes, so the mode is set again before each
        // frame is built.
        galleryApp().m_editMode = true;
        auto* frame = new CMainFrame(galleryApp(), &stage);
        frame->setWindowFlags(Qt::Widget);
        frame->setGeometry(0, 0, 1000, 600);
        frame->show();
        // The call returns the sender window; the receiver window is reached through m_partner,
        // and both get lines of their own part.
        CSplitterFrame* sender = frame->OnFileNew();
        sender->model().setLines({lineOf(0), lineOf(12), lineOf(5)});
        sender->m_partner->model().setLines({lineOf(16), lineOf(28)});
        // The lines were put straight into the models, so both command panes are told to rebuild
        // their lists.
        for (CSplitterFrame* f : {sender, sender->m_partner}) f->commandPane()->refreshList();
        // The mode is switched once the lists are filled, so both pictures start from the same
        // scenario.
        if (exec) frame->OnExecMode();
        s.shot(QString::fromLatin1(exec ? "exec" : "edit"));
    }
    galleryApp().m_editMode = true;
    // A run in a scenario longer than its pane: the executed line is scrolled into view.
    QWidget& stage = s.stage(1000, 600);
    auto* frame = new CMainFrame(galleryApp(), &stage);
    frame->setWindowFlags(Qt::Widget);
    frame->setGeometry(0, 0, 1000, 600);
    frame->show();
    CSplitterFrame* sender = frame->OnFileNew();
    std::vector<ScenarioLine> lines;
    // Sixty lines alternate between code 12 at even positions and code 10 at odd ones, which makes
    // the list longer than its pane.
    for (int i = 0; i < 60; ++i) lines.push_back(lineOf(i % 2 == 0 ? 12 : 10));
    sender->model().setLines(lines);
    sender->m_partner->model().setLines({lineOf(16), lineOf(28)});
    for (CSplitterFrame* f : {sender, sender->m_partner}) f->commandPane()->refreshList();
    frame->OnExecMode();
    sender->model().MarkCurrentLine(45);
    sender->refreshPanes();
    s.shot(QStringLiteral("exec-following"));
    galleryApp().m_editMode = true;
}

void renderChildView(gallery::Shooter& s) {
    // Places the two parts side by side: the sender list takes x from 0 to 500, the receiver list
    // from 500 to 1000. Each call uses a new stage and new parts, so the failure mark does not
    // reach the first picture.
    auto show = [&s](bool failed) {
        QWidget& stage = s.stage(1000, 300);
        for (const bool sender : {true, false}) {
            auto part = std::make_shared<PartModel>(sender);
            part->setLines(allCodes(sender));
            auto* list = new CMyListBox(part, &stage);
            list->setGeometry(sender ? 0 : 500, 0, 500, 300);
            if (failed) part->MarkFailedLine(3);
            list->show();
        }
    };
    show(false);
    s.shot(QStringLiteral("all-codes"));
    show(true);
    s.shot(QStringLiteral("failed"));
}

void renderResultsView(gallery::Shooter& s) {
    QWidget& stage = s.stage(600, 160);
    auto part = std::make_shared<PartModel>(true);
    // A fixed base time with fixed offsets keeps the displayed times in order and independent of
    // the clock.
    const std::int64_t t = 1769902200005;
    part->appendResult(ResultEntry{t, "-- Starting scenario execution", false, false});
    part->appendResult(ResultEntry{t + 120, "LOAD CONTEXT: Command successful", false, false});
    // The two flags at the end of an entry vary: both are false in the first two entries, the
    // second is set here and the first is set in the next, so each look appears in one picture.
    part->appendResult(ResultEntry{t + 250, "WAIT: Invalid wait parameters", false, true});
    part->appendResult(ResultEntry{t + 900, "SET SPECIFIC PARAMETERS: Command failed", true, false});
    auto* view = new CResultsView(part, true, &stage);
    view->setGeometry(0, 0, 600, 160);
    view->progress()->setValue(60);
    view->show();
    s.shot(QStringLiteral("mixed"));
}

void renderResultsOptions(gallery::Shooter& s) {
    QWidget& stage = s.stage(520, 360);
    galleryApp().m_editMode = true;
    // The frame is hidden and not pictured. It is here because the dialog needs a frame and a
    // sender window with a document behind it.
    auto* frame = new CMainFrame(galleryApp(), &stage);
    frame->setWindowFlags(Qt::Widget);
    frame->hide();
    CSplitterFrame* sender = frame->OnFileNew();
    // This is a reference, so the values go into the document's own options. They are filled in
    // before the dialog is built on that window.
    ScenarioResultsOptions& o = sender->m_document->options();
    o.autoSaveResults = true;
    o.resultsSaveMode = 0;
    o.resultsSavePeriod = 30;
    // The two parts get different files, which is the case the picture is named after.
    o.senderResultsFile = "/home/user/Results/Sender.txt";
    o.receiverResultsFile = "/home/user/Results/Receiver.txt";
    auto* dialog = new CResultsOptions(*frame, *sender, &stage);
    dialog->setWindowFlags(Qt::Widget);
    dialog->setGeometry(0, 0, 520, 360);
    dialog->show();
    s.shot(QStringLiteral("two-files"));
}

void renderToolEdit(gallery::Shooter& s) {
    QWidget& stage = s.stage(140, 34);
    auto* panel = new QWidget(&stage);
    panel->setGeometry(0, 0, 140, 34);
    auto* e = new CMyEdit(panel);
    // The field is set up with 1 and 60, and the text 0 below falls just under the lower value.
    // CheckRange runs after setText so that it judges the new text.
    e->setIntegerField(1, 60, 2);
    e->setGeometry(10, 6, 120, 22);
    e->setText(QStringLiteral("0"));
    e->CheckRange();
    panel->show();
    s.shot(QStringLiteral("invalid"));
}

// Registration happens in these initialisers, before any window exists; the application object is
// made when a renderer first asks for it.
const bool kMainFrame = gallery::registerControl("tool-mainframe", renderMainFrame);
const bool kChildView = gallery::registerControl("tool-childview", renderChildView);
const bool kResultsView = gallery::registerControl("tool-resultsview", renderResultsView);
const bool kResultsOptions = gallery::registerControl("tool-resultsoptions", renderResultsOptions);
const bool kMyEdit = gallery::registerControl("tool-myedit", renderToolEdit);

}  // namespace
