// The pages of the main dialog: each existing page is installed here with one line; steps
// without a line get the dialog's placeholder.
#include "flowmill/FlowmillProgram.h"
#include "mainwindow/FlowmillDlg.h"
#include "pages/CSenderStatistics.h"
#include "pages/ConnectionPages.h"

#include <QObject>

namespace {

// Makes a page, publishes it through its global pointer and clears the pointer when the page goes.
template <class Page, class Pointer>
PageFactory pageOf(Pointer*& global) {
    return [&global](QWidget* parent) -> QWidget* {
        auto* page = new Page(parent);
        global = page;
        QObject::connect(page, &QObject::destroyed, [&global] { global = nullptr; });
        return page;
    };
}

// Appends `next` to an operation that several pages serve (the receiver's part runs first).
void chain(std::function<void()>& op, std::function<void()> next) {
    op = [first = std::move(op), next = std::move(next)] {
        if (first) first();
        next();
    };
}

}  // namespace

void RegisterPages(CFlowmillDlg& dlg) {
    dlg.setPageFactory(PageStep::SenderStatistics, pageOf<CSenderStatistics>(g_pSenderStatistics));
    PageOperations& ops = dlg.pageOperations();
    ops.startStopConnection = [](int cnx) {
        if (g_pSenderStatistics) g_pSenderStatistics->StartStopConnection(cnx);
    };
    ops.startAutomatic = [] {
        if (g_pSenderStatistics) g_pSenderStatistics->StartAutomatic();
    };
    ops.refreshSenderStatistics = [] {
        if (g_pSenderStatistics) g_pSenderStatistics->RefreshStatistics(false);
    };
    chain(ops.refreshFromConfig, [] {
        if (g_pSenderStatistics) g_pSenderStatistics->UpdateFromConfig();
    });
    chain(ops.closeExportFiles, [] {
        if (g_pSenderStatistics) g_pSenderStatistics->OnExportStop();
    });
    chain(ops.stopAllTraffic, [] {
        if (g_pSenderStatistics) g_pSenderStatistics->OnStopAll();
    });
}
