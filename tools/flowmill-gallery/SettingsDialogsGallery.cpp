// Gallery pictures of the statistics export dialog and the Configuration menu's settings
// dialogs, opened on the blocks and settings the program gives them.
#include "Gallery.h"

#include "core/Context.h"
#include "core/Settings.h"
#include "services/CConfigAutoComplete.h"
#include "services/CConfigDisplay.h"
#include "services/CConfigTcpip.h"
#include "services/CExportSenderStats.h"

#include <cstring>

namespace {

// Shows `dialog` (made by `make` on a parent) embedded in a stage of its size.
template <class Make>
void embed(gallery::Shooter& s, Make make) {
    // The dialog is made twice: once on a small stage to learn its size, then again on a stage of
    // that size for the picture. So `make` must be callable repeatedly and return a new dialog
    // each time.
    QWidget& probeParent = s.stage(10, 10);
    QDialog* probe = make(&probeParent);
    const QSize size = probe->size();
    QWidget& stage = s.stage(size.width(), size.height());
    QDialog* d = make(&stage);
    // A dialog is a top-level window even with a parent. Qt::Widget turns it into a plain child
    // drawn inside the stage. Changing the flags hides the widget, so show() has to come after.
    d->setWindowFlags(Qt::Widget);
    d->move(0, 0);
    d->show();
}

// Only switches connections and statistics on and clears none, so the result also depends on what
// `e` held before. Callers start from a default context.
void defineExport(ExportSettings& e, const char* file, bool automatic) {
    std::strncpy(e.fileName, file, sizeof e.fileName - 1);
    for (int n : {0, 1, 2, 5}) e.connection[n] = 1;
    for (int i : {0, 2, 4, 6, 10}) e.statistic[i] = 1;
    e.maxSizeMB = 10;
    e.enabled = automatic ? 1 : 0;
}

// The block passed first is the side being edited, the second is its counterpart: swapping the two
// arguments turns the sender picture into the receiver picture.
void renderExportSenderStats(gallery::Shooter& s) {
    g_Context = MakeDefaultContext();
    defineExport(g_Context.senderExport, "/home/user/.local/share/Orvane/Flowmill V2/Flowmill V2 Files/sender.Log", true);
    defineExport(g_Context.receiverExport, "/home/user/.local/share/Orvane/Flowmill V2/Flowmill V2 Files/receiver.Log", true);
    g_Context.receiverExport.receiverSide = 1;
    embed(s, [](QWidget* p) { return new CExportSenderStats(g_Context.senderExport, g_Context.receiverExport, p); });
    s.shot(QStringLiteral("sender"));
    embed(s, [](QWidget* p) { return new CExportSenderStats(g_Context.receiverExport, g_Context.senderExport, p); });
    s.shot(QStringLiteral("receiver"));
    // Only the enabled flag changes; the file name, connections and statistics stay, so the
    // picture differs from the sender one by this flag alone.
    g_Context.senderExport.enabled = 0;
    embed(s, [](QWidget* p) { return new CExportSenderStats(g_Context.senderExport, g_Context.receiverExport, p); });
    s.shot(QStringLiteral("aem-off"));
    g_Context = MakeDefaultContext();
}

void renderConfigAutoComplete(gallery::Shooter& s) {
    g_Context = MakeDefaultContext();
    embed(s, [](QWidget* p) { return new CConfigAutoComplete(p, g_Context, AutoCompleteLists{}); });
    s.shot(QStringLiteral("normal"));
}

void renderConfigDisplay(gallery::Shooter& s) {
    g_Context = MakeDefaultContext();
    // The unit setting is global and outlives this function, so it is saved before the first
    // applyUsedUnit and handed back at the end. Otherwise later pictures would depend on whether
    // this one ran.
    const std::int32_t units = g_BinaryUnits;
    applyUsedUnit(0);
    embed(s, [](QWidget* p) { return new CConfigDisplay(p, g_Context, [] { return false; }); });
    s.shot(QStringLiteral("decimal"));
    applyUsedUnit(1);
    embed(s, [](QWidget* p) { return new CConfigDisplay(p, g_Context, [] { return false; }); });
    s.shot(QStringLiteral("binary"));
    applyUsedUnit(units);
}

void renderConfigTcpip(gallery::Shooter& s) {
    embed(s, [](QWidget* p) { return new CConfigTcpip(p); });
    s.shot(QStringLiteral("normal"));
}

// These constants exist for their initialisers, which register each renderer under its name during
// static initialisation.
const bool kExportSenderStats = gallery::registerControl("exportsenderstats", renderExportSenderStats);
const bool kConfigAutoComplete = gallery::registerControl("configautocomplete", renderConfigAutoComplete);
const bool kConfigDisplay = gallery::registerControl("configdisplay", renderConfigDisplay);
const bool kConfigTcpip = gallery::registerControl("configtcpip", renderConfigTcpip);

}  // namespace
