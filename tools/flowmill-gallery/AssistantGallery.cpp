// Gallery pictures of the Getting Started assistant's five dialogs, each as its showing leaves
// it, and of the information window and the About box.
#include "Gallery.h"

#include "mainwindow/CAboutDlg.h"
#include "mainwindow/CInfo.h"
#include "mainwindow/GettingStartedDialogs.h"

#include <QCoreApplication>
#include <QTextBrowser>

namespace {

// `dlg` drawn inside a stage of its size after its initialisation.
void shoot(gallery::Shooter& s, AssistantDialog* dlg, const QString& state) {
    // The stage takes the dialog's size as constructed, read before the dialog is given its new
    // parent.
    QWidget& stage = s.stage(dlg->width(), dlg->height());
    dlg->setParent(&stage);
    // With the plain widget flag the dialog is an ordinary child drawn inside the stage instead of
    // a window of its own.
    dlg->setWindowFlags(Qt::Widget);
    dlg->OnInitDialog();
    // The move follows OnInitDialog so that the dialog ends at the stage's corner wherever
    // initialisation put it. The show is needed because setParent hides a widget.
    dlg->move(0, 0);
    dlg->show();
    s.shot(state);
}

AssistantServices noServices() {
    AssistantServices none;
    none.resolveDestination = [](const std::string&) { return true; };
    none.warn = [](QWidget*, const QString&) {};
    none.inform = [](QWidget*, const QString&) {};
    none.askYesNo = [](QWidget*, const QString&) { return true; };
    return none;
}

void renderModeSelection(gallery::Shooter& s) {
    shoot(s, new StartingModeSelection(false, false), QStringLiteral("normal"));
}

void renderMonoOrMulti(gallery::Shooter& s) { shoot(s, new CMonoOrMulti, QStringLiteral("one-pc")); }

void renderRoleSelection(gallery::Shooter& s) { shoot(s, new RoleSelection, QStringLiteral("sender")); }

void renderStartConnection(gallery::Shooter& s) {
    for (const bool one : {true, false}) {
        // The lambda captures `one` by value, because the dialog keeps its callbacks after this
        // pass of the loop has ended.
        auto* d = new StartConnection([one] { return one; }, [] { return true; }, noServices());
        shoot(s, d, one ? QStringLiteral("one-pc") : QStringLiteral("two-pcs"));
    }
}

void renderReceiveConnection(gallery::Shooter& s) { shoot(s, new ReceiveConnection, QStringLiteral("normal")); }

void renderInfo(gallery::Shooter& s) {
    // The stage needs its size before the real window can be created on it, so a temporary window
    // with an empty page address is built just to be measured.
    CInfo probe(QString{});
    QWidget& stage = s.stage(probe.width(), probe.height());
    auto* info = new CInfo(QStringLiteral(FLOWMILL_INFO_PAGE), &stage);
    // Having a parent does not stop a dialog from being a window; clearing the flags makes it a
    // child that appears in the stage's picture.
    info->setWindowFlags(Qt::Widget);
    info->move(0, 0);
    info->show();
    s.shot(QStringLiteral("normal"));
}

void renderAbout(gallery::Shooter& s) {
    // The probe gets the same version and date as the pictured box, so a size that depends on
    // those texts comes out the same.
    CAboutDlg probe(FLOWMILL_VERSION, FLOWMILL_RELEASE_DATE);
    QWidget& stage = s.stage(probe.width(), probe.height());
    auto* about = new CAboutDlg(FLOWMILL_VERSION, FLOWMILL_RELEASE_DATE, &stage);
    about->setWindowFlags(Qt::Widget);
    about->move(0, 0);
    about->show();
    s.shot(QStringLiteral("normal"));
}

// Each constant is initialised by its registration call, so the renderers are registered during
// static initialisation, in the order written here.
const bool kModeSelection = gallery::registerControl("startingmodeselection", renderModeSelection);
const bool kMonoOrMulti = gallery::registerControl("monoormulti", renderMonoOrMulti);
const bool kRoleSelection = gallery::registerControl("roleselection", renderRoleSelection);
const bool kStartConnection = gallery::registerControl("startconnection", renderStartConnection);
const bool kReceiveConnection = gallery::registerControl("receiveconnection", renderReceiveConnection);
const bool kInfo = gallery::registerControl("info", renderInfo);
const bool kAbout = gallery::registerControl("aboutdlg", renderAbout);

}  // namespace
