/*
 * Builds the main window and brings it up in stages on the GUI event loop. The constructor makes
 * menus, controls and the stopped timer, then queues OnInitDialog, which fills the tab bar, fixes
 * the page origin, starts the timer and queues the first OnNextPage. That step makes the first
 * page still absent from m_pageWidgets and queues the next, until the last page leads into
 * runStartupActions. From then on tab changes go through onTabChanged, pageForTab and selectTab,
 * while the summary methods set buttons from the state of the connections. Pages may be absent at
 * nearly any point, so code here tests page() before it relies on one.
 */
#include "mainwindow/FlowmillDlg.h"

#include "common/Trace.h"
#include "controls/CxSkinButton.h"
#include "controls/EnTabCtrl.h"
#include "controls/SxGroupBox.h"
#include "core/Context.h"
#include "core/FlowmillApp.h"
#include "engine/StartabilityChecks.h"
#include "engine/stats/RuntimeRecords.h"
#include "mainwindow/CAutoReceiverStats.h"
#include "mainwindow/CAutoSenderStats.h"
#include "mainwindow/MainDialogHooks.h"
#include "core/ContextFile.h"
#include "core/ContextHost.h"
#include "core/FileCommands.h"
#include "pages/AddressPage.h"
#include "pages/ConnectionPages.h"
#include "platform/Clock.h"
#include "widgets/ColorRef.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"
#include "widgets/SystemColors.h"
#include "pages/CSenderStatistics.h"
#include "pages/SenderParametersLink.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>
#include <cstring>

// The summary groups' controls: id, text (labels) and template rectangle.
struct CFlowmillDlg::Rect {
    // Dialog units, not pixels; DialogUnits::place converts them with the dialog's font.
    int x, y, w, h;
};
// One row of the tables below. buildControls makes a QLabel when text is set and a read-only
// QLineEdit when it is null; the id is how the summary methods find the control again.
struct CFlowmillDlg::SummaryControl {
    int id;
    const char* text;  // nullptr: a value field
    Rect r;
};
using Rect = CFlowmillDlg::Rect;
using SummaryControl = CFlowmillDlg::SummaryControl;

// Set in OnInitDialog rather than in the constructor, so it is still null while the menus and
// controls are being built.
CFlowmillDlg* g_pMainDlg = nullptr;
int g_PageOriginX = 0;
int g_PageOriginY = 0;
std::atomic<bool> g_bPagesReady{false};

namespace {

// kTabTexts and kTabPages are both indexed by tab number, so their orders must stay in step; the
// tab numbers 0 to 2 are also written out in selectTab calls and in pageForTab.
constexpr int kTabCount = 4;
constexpr const char* kTabTexts[kTabCount] = {"Sender - Parameters", "Sender - Traffic + Statistics",
                                              "Receiver - Traffic + Statistics", "Throughput Graphics"};


// These rectangles share one grid: the tab area ends at 2 + 575 = 577, and so does the Stop button
// at 525 + 52, inside the client width of 581.
constexpr Rect kTabRect{2, 7, 575, 303};
constexpr Rect kSenderGroupRect{2, 312, 230, 51};
constexpr Rect kReceiverGroupRect{236, 312, 230, 51};
// Wide enough for their two-line bold captions.
constexpr Rect kStartAllRect{470, 315, 52, 46};
constexpr Rect kStopAllRect{525, 315, 52, 46};
// The text until the first status update; it is too long for one line of its 82-unit field, so
// buildControls turns word wrap on for ids 1928 and 1929.
constexpr const char* kCountsText = "(TCP Connections: 0 - UDP Connections: 0)";

// Labels are 8 units high and value fields 10, each field starting one unit higher, so both centre
// on the same line: 322 + 4 and 321 + 5 are both 326.
constexpr SummaryControl kSenderControls[] = {
    {1500, "Active Connections", {8, 322, 84, 8}},
    {1506, "Total Sending Throughput", {8, 334, 84, 8}},
    {15083, "Total Receiving Throughput", {8, 346, 84, 8}},
    {1501, nullptr, {94, 321, 50, 10}},
    {15073, nullptr, {94, 333, 50, 10}},
    {15093, nullptr, {94, 345, 50, 10}},
    {1928, kCountsText, {148, 321, 82, 20}},
};
// The sender table moved right by 234 units, the distance between the two group boxes (236 - 2);
// move a box and its table together.
constexpr SummaryControl kReceiverControls[] = {
    {15103, "Active Connections", {242, 322, 84, 8}},
    {15163, "Total Sending Throughput", {242, 334, 84, 8}},
    {15183, "Total Receiving Throughput", {242, 346, 84, 8}},
    {15113, nullptr, {328, 321, 50, 10}},
    {15173, nullptr, {328, 333, 50, 10}},
    {15193, nullptr, {328, 345, 50, 10}},
    {1929, kCountsText, {382, 321, 82, 20}},
};

// The step of each tab's page outside scenario mode.
constexpr PageStep kTabPages[kTabCount] = {PageStep::SenderParameters, PageStep::SenderStatistics,
                                           PageStep::Receiver, PageStep::Throughput};

// Stands in for a page without a factory, so the creation steps can go on. The parent owns the
// label. It is not a real page class, which is why EnableSenderSummary uses qobject_cast before it
// touches statistics controls.
QWidget* makePlaceholder(QWidget* parent, int dialogId) {
    auto* w = new QLabel(parent);
    w->setObjectName(QString::number(dialogId));
    w->setAlignment(Qt::AlignCenter);
    w->setText(QStringLiteral("Page %1").arg(dialogId));
    return w;
}

}  // namespace

// The font is set before buildControls, which derives its dialog units from it. Nothing here makes
// a page or starts the timer.
CFlowmillDlg::CFlowmillDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("102"));
    setFont(controls::designFont(QStringLiteral("Arial"), 9));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The menu bar must exist first: buildControls reads its height to place the client area below
    // it.
    buildMenus();
    buildControls();
    m_timerWork = std::make_unique<MainTimerWork>(
        MainTimerWork::programHooks(
            [this] {
                // The timer starts before the first page is made, so these hooks check that their
                // page exists on every call.
                if (page(PageStep::Receiver)) callPage(m_pages.refreshReceiverStatistics);
                if (page(PageStep::SenderStatistics)) callPage(m_pages.refreshSenderStatistics);
                UpdateStatusLine();
            },
            [this] {
                if (page(PageStep::Throughput)) callPage(m_pages.repaintGraph);
            }),
        std::span<ReceiverRuntimeRecord>(g_ReceiverRecords));
    // Created stopped; OnInitDialog starts it.
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &CFlowmillDlg::OnTimer);
    // The design's OnInitDialog runs as the modal loop starts; queued, it runs before any page step.
    QMetaObject::invokeMethod(this, &CFlowmillDlg::OnInitDialog, Qt::QueuedConnection);
}

CFlowmillDlg::~CFlowmillDlg() {
    // Stopped before the pages go, so no tick can call into a page that is being deleted.
    m_timer->stop();
    // Both buttons are children of this dialog and die after this body, so the class-wide pointers
    // to them are dropped first.
    CxSkinButton::SetMainButtons(nullptr, nullptr);
    mainhooks::destroyFileTransferWindow();
    // Pages go in the designed order: receiver, sender parameters, sender statistics, graph,
    // then the read-only views.
    for (const PageStep s : {PageStep::Receiver, PageStep::SenderParameters, PageStep::SenderStatistics,
                             PageStep::Throughput, PageStep::AutoSenderStats, PageStep::AutoReceiverStats}) {
        // The pages are children of m_client, and Qt would otherwise delete them later in its own
        // order. Clearing the entry makes page() return null for a page already gone while the
        // remaining ones are torn down. Deleting a null entry does nothing, so a start that
        // stopped halfway needs no special case.
        delete m_pageWidgets[static_cast<int>(s)];
        m_pageWidgets[static_cast<int>(s)] = nullptr;
    }
    g_bPagesReady = false;
    // Cleared only when they still point to this dialog, so that another window's registration
    // survives.
    if (g_pMainDlg == this) g_pMainDlg = nullptr;
    if (g_pMainWindow == this) g_pMainWindow = nullptr;
}

// OnNextPage reads the factory when it reaches the step; setting one after that page exists has no
// effect on it.
void CFlowmillDlg::setPageFactory(PageStep step, PageFactory factory) {
    m_factories[static_cast<int>(step)] = std::move(factory);
}

void CFlowmillDlg::setCommandHandler(std::function<void(int)> handler) { m_commandHandler = std::move(handler); }

void CFlowmillDlg::setStartupAssistant(std::function<void()> run) { m_startupAssistant = std::move(run); }

// Fills the lookup tables the rest of the class works with: m_commandActions by command id and
// m_topMenus by position. Items are reached through these, so an action left out of the map cannot
// be found by its id.
void CFlowmillDlg::buildMenus() {
    m_menuBar = new QMenuBar(this);
    auto command = [this](QMenu* menu, const char* text, int id) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        m_commandActions[id] = a;
        return a;
    };
    auto top = [this](MenuPosition position, const char* text) {
        QMenu* menu = m_menuBar->addMenu(QString::fromUtf8(text));
        m_topMenus[position] = menu;
        return menu;
    };
    QMenu* file = top(kMenuFile, "&File");
    command(file, "&New", MenuId::kFileNew);
    command(file, "&Open ...", MenuId::kFileOpen);
    command(file, "&Save", MenuId::kFileSave);
    command(file, "Save &As ...", MenuId::kFileSaveAs);
    file->addSeparator();
    m_recentMenu = file->addMenu(QStringLiteral("Recent &Contexts ..."));
    // Four entries with consecutive ids from kFileMru1 are made once and stay hidden;
    // setRecentContexts later shows and labels the ones in use.
    for (int i = 0; i < 4; ++i) {
        m_recentActions[i] = command(m_recentMenu, "", MenuId::kFileMru1 + i);
        m_recentActions[i]->setVisible(false);
    }
    m_recentMenu->setEnabled(false);
    file->addSeparator();
    command(file, "E&xit", MenuId::kAppExit);

    QMenu* edit = top(kMenuEdit, "&Edit");
    // The popups start without a title or items; arrangeEdit gives them their content for the
    // sender or receiver side.
    for (QMenu*& popup : m_editPopups) popup = edit->addMenu(QString());
    // The Edit commands belong to the dialog, so a popup that shows them again never deletes them.
    for (const int id : editArrangement(false)[2].commands) {
        auto* a = new QAction(this);
        // Id 0 in the command list means a separator. It takes a place in m_editActions like a
        // command but gets no entry in m_commandActions.
        if (id == 0) {
            a->setSeparator(true);
        } else {
            a->setText(QString::fromLatin1(editCommandText(id)));
            a->setData(id);
            connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
            m_commandActions[id] = a;
        }
        m_editActions.push_back(a);
    }
    // These three are added after the list's actions, with the same wiring.
    for (const int id : {editcmd::kSelectTcpForAll, editcmd::kSelectUdpForAll, editcmd::kCopyAddressToAll}) {
        auto* a = new QAction(QString::fromLatin1(editCommandText(id)), this);
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        m_commandActions[id] = a;
        m_editActions.push_back(a);
    }
    // The sender side comes first because the window opens on tab 0.
    arrangeEdit(false);

    QMenu* configuration = top(kMenuConfiguration, "&Configuration");
    command(configuration, "&General Parameters", MenuId::kGeneralParameters);
    command(configuration, "&Stack Parameters ", MenuId::kStackParameters);
    command(configuration, "&AutoComplete ...", MenuId::kAutoCompleteParameters);

    // An action placed directly on the bar, with no menu below it, so clicking it runs the command
    // at once and no aboutToShow is sent for it.
    m_fileDownloading = m_menuBar->addAction(QStringLiteral("File &Downloading"));
    m_fileDownloading->setData(MenuId::kFileDownloading);
    m_commandActions[MenuId::kFileDownloading] = m_fileDownloading;
    connect(m_fileDownloading, &QAction::triggered, this, [this] { OnCommand(MenuId::kFileDownloading); });

    QMenu* tool = top(kMenuAutomationTool, "&Automation Tool");
    command(tool, "&Open the Automation Tool ...", MenuId::kOpenReruzoziz);
    command(tool, "&Close the Automation Tool", MenuId::kCloseReruzoziz);
    command(tool, "&Bring the Automation Tool to the Top", MenuId::kBringReruzozizToTop);
    tool->addSeparator();
    command(tool, "Automation Tool, what for? ...", MenuId::kReruzozizInfo);

    QMenu* help = top(kMenuHelp, "&Help");
    command(help, "Help", MenuId::kHelp);
    command(help, "Getting Started (IPv4) ...", MenuId::kGettingStarted);
    command(help, "Forewarnings...", MenuId::kForewarnings);
    help->addSeparator();
    command(help, "About Flowmill V2", MenuId::kAboutItem);

    // findChildren searches recursively, so the recent list and the Edit popups are connected too.
    // It has to stay at the end: a menu added later would open without its items being updated.
    for (QMenu* menu : m_menuBar->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateMenus(true); });
}

// Needs the font and the menu bar in place. Summary controls and buttons are children of m_client,
// as the pages will be, so their positions share one coordinate system.
void CFlowmillDlg::buildControls() {
    const controls::DialogUnits du(font());
    const int menuHeight = m_menuBar->sizeHint().height();
    m_menuBar->setGeometry(0, 0, du.x(kWidthDu), menuHeight);
    m_client = new QWidget(this);
    m_client->setGeometry(0, menuHeight, du.x(kWidthDu), du.y(kHeightDu));
    setFixedSize(du.x(kWidthDu), menuHeight + du.y(kHeightDu));

    m_tabFrame = new QWidget(m_client);  // the tab control's rectangle; the tab bar carries its id
    du.place(*m_tabFrame, kTabRect.x, kTabRect.y, kTabRect.w, kTabRect.h);
    m_tab = new CEnTabCtrl(m_tabFrame);
    controls::setCtrlId(*m_tab, 1000);
    m_tab->setDrawBase(true);
    m_tab->setExpanding(false);
    m_tab->move(0, 0);
    // The connection is live before any tab exists, so onTabChanged can run while OnInitDialog
    // adds the tabs; pageForTab then finds no page and selectTab shows nothing.
    connect(m_tab, &QTabBar::currentChanged, this, &CFlowmillDlg::onTabChanged);

    auto group = [&](int id, const char* text, const Rect& r) {
        auto* g = new CSxGroupBox(m_client);
        controls::setCtrlId(*g, id);
        du.place(*g, r.x, r.y, r.w, r.h);
        g->PreSubclassWindow(QString::fromLatin1(text), 0, 0);
        g->SetTextColors(controls::rgb(0x80, 0x40, 0x40), g->m_crTextBk, false);
        // The box is a sibling of the labels and fields, not their parent. Lowering it keeps them
        // visible on top, and it is also why the summary methods must enable or grey each control
        // separately.
        g->lower();
        return g;
    };
    m_senderGroup = group(1002, "Sender Statistics (based on application data)", kSenderGroupRect);
    m_receiverGroup = group(1001, "Receiver Statistics (based on application data)", kReceiverGroupRect);
    // Takes the table as auto so that the array keeps its length and the range loop works for
    // either side.
    auto fields = [&](const auto& table) {
        for (const SummaryControl& c : table) {
            QWidget* w;
            QPalette pal = palette();
            // Navy text while enabled; a greyed field takes the look's grey text.
            for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
                for (const QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text})
                    pal.setColor(g, r, controls::fromColorRef(controls::kNavy));
            if (c.text) {
                auto* l = new QLabel(QString::fromLatin1(c.text), m_client);
                l->setWordWrap(c.id == 1928 || c.id == 1929);
                w = l;
            } else {
                auto* e = new QLineEdit(m_client);
                e->setReadOnly(true);
                // Keeps the read-only fields out of the Tab key order.
                e->setFocusPolicy(Qt::NoFocus);
                // Navy on white; a greyed field on the button face.
                pal.setColor(QPalette::Active, QPalette::Base, Qt::white);
                pal.setColor(QPalette::Inactive, QPalette::Base, Qt::white);
                pal.setColor(QPalette::Disabled, QPalette::Base,
                             controls::fromColorRef(controls::GetSysColor(controls::kColorBtnFace)));
                w = e;
            }
            w->setPalette(pal);
            controls::setCtrlId(*w, c.id);
            du.place(*w, c.r.x, c.r.y, c.r.w, c.r.h);
        }
    };
    fields(kSenderControls);
    fields(kReceiverControls);

    auto mainButton = [&](int id, const char* text, const Rect& r) {
        auto* b = new CxSkinButton(m_client);
        controls::setCtrlId(*b, id);
        du.place(*b, r.x, r.y, r.w, r.h);
        b->setText(QString::fromLatin1(text));
        b->setFont(controls::designFont(QStringLiteral("Arial"), 8, true));
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setEnabled(false);  // the resource style; the first recomputation decides
        return b;
    };
    m_btnStartAll = mainButton(1849, "Start Sender and\nReceiver", kStartAllRect);
    m_btnStopAll = mainButton(1996, "Stop Sender and\nReceiver", kStopAllRect);
    // Registers the pair with the button class; the destructor withdraws it.
    CxSkinButton::SetMainButtons(m_btnStartAll, m_btnStopAll);
    connect(m_btnStartAll, &QPushButton::clicked, this, &CFlowmillDlg::OnStartAll);
    connect(m_btnStopAll, &QPushButton::clicked, this, &CFlowmillDlg::OnStopAll);
}

// Runs once, queued by the constructor. The page origin must be set before the first OnNextPage
// moves a page there, and the tabs must exist before the origin can be measured.
void CFlowmillDlg::OnInitDialog() {
    g_pMainDlg = this;
    g_pMainWindow = this;
    // Stays on until the first OnNextPage finishes.
    setBusy(true);
    m_btnStartAll->EnableButton(false);
    m_btnStopAll->EnableButton(false);
    while (m_tab->count() > 0) m_tab->removeTab(0);
    for (const char* t : kTabTexts) m_tab->addTab(QString::fromLatin1(t));
    m_tab->adjustSize();
    // Full width of the frame, but only the height the tabs ask for; the pane gets the rest.
    m_tab->resize(m_tabFrame->width(), m_tab->sizeHint().height());
    // The tab control's page frame under the tab row.
    auto* pane = new QFrame(m_tabFrame);
    pane->setFrameShape(QFrame::StyledPanel);
    // The pane overlaps the tab row by one pixel and still ends at the frame's bottom: with a
    // frame 300 high and tabs 22 high it starts at 21 and is 279 high.
    pane->setGeometry(0, m_tab->height() - 1, m_tabFrame->width(), m_tabFrame->height() - m_tab->height() + 1);
    pane->lower();
    pane->show();
    {
        const QSignalBlocker block(m_tab);
        m_tab->setCurrentIndex(0);
    }
    setWindowTitle(QString::fromLatin1(g_ProductCaption));
    // The tab bar sits at 0,0 of its frame, so tabRect plus the frame's position gives client
    // coordinates. With the frame at (4, 14) and a first tab from 0,0 that is 22 high, bottom() is
    // 21 and the origin becomes (5, 39).
    const QRect item = m_tab->tabRect(0);
    const QPoint tabTopLeft = m_tabFrame->geometry().topLeft();
    g_PageOriginX = tabTopLeft.x() + item.left() + 1;
    g_PageOriginY = tabTopLeft.y() + item.bottom() + 4;
    // Only queued: the rest of this function finishes before the first page is made.
    postNextPage();
    m_timer->start();
    // No page exists yet, so the part of this call that resets page controls is skipped.
    EnableSenderSummary(false);
    EnableReceiverSummary(false);
    m_btnStopAll->EnableButton(false);
    m_btnStartAll->EnableButton(true);
    UpdateMenus();
}

// Queued rather than called, so the event loop can paint and handle input between two pages.
void CFlowmillDlg::postNextPage() {
    QMetaObject::invokeMethod(this, &CFlowmillDlg::OnNextPage, Qt::QueuedConnection);
}

// One creation step. It looks for the first empty slot, fills it and leaves the loop; when all
// slots are filled it merely clears the busy state. An extra call is therefore harmless to the
// order of creation.
void CFlowmillDlg::OnNextPage() {
    setBusy(true);
    theApp.m_bGettingStartedFromMenu = 0;
    ++m_stepsRun;
    for (int s = 0; s < kPageSteps; ++s) {
        if (m_pageWidgets[s] != nullptr) continue;
        QWidget* w = m_factories[s] ? m_factories[s](m_client) : makePlaceholder(m_client, kPageDialogIds[s]);
        // No further step is posted here, so later pages are not made, runStartupActions does not
        // run and g_bPagesReady stays false.
        if (w == nullptr) break;  // the steps stop at a page that could not be made
        m_pageWidgets[s] = w;
        // Inside this dialog Enter must not press a button of a page.
        for (QPushButton* b : w->findChildren<QPushButton*>()) b->setAutoDefault(false);
        // A factory may return a page with another parent; the origin holds only inside m_client.
        if (w->parentWidget() != m_client) w->setParent(m_client);
        w->move(g_PageOriginX, g_PageOriginY);
        // WA_Resized is set once a widget was given a size explicitly. Such a page keeps its size;
        // others fill the tab area less a small margin.
        if (!w->testAttribute(Qt::WA_Resized))
            w->resize(m_tabFrame->geometry().right() - g_PageOriginX - 2,
                      m_tabFrame->geometry().bottom() - g_PageOriginY - 2);
        // Pages wait hidden; selectTab shows the one that belongs to the tab.
        w->hide();
        // The file-transfer service accepts calls only once its progress window exists.
        if (s == static_cast<int>(PageStep::Receiver)) mainhooks::createFileTransferWindow();
        if (s == static_cast<int>(PageStep::Receiver) && m_shownPage == nullptr) selectTab(0);
        // Tab 0 shows this page, which could not be displayed before it existed.
        if (s == static_cast<int>(PageStep::SenderParameters)) selectTab(0);
        // The last page has no successor to post, so the start-up actions run inside this step,
        // with the busy state still on.
        if (s + 1 == kPageSteps) {
            runStartupActions();
        } else {
            postNextPage();  // a page that posts by itself only adds a step that finds nothing
        }
        break;
    }
    // Reached after each step, including one that stopped at a failed page.
    theApp.m_bStarted = 1;
    setBusy(false);
    m_btnStartAll->EnableButton(true);
}

// The order matters: pages are initialised, then New sets the defaults, then a given context
// replaces them, then the tab is chosen, and only after g_bPagesReady is set may traffic start.
// Calls in here can run their own event loop, so the dialog may be closing by the time they
// return.
void CFlowmillDlg::runStartupActions() {
    CFlowmillApp& app = theApp;
    if (page(PageStep::Receiver)) {
        WriteTrace(TraceLevel::Detail, "Fmill:Init of pCReceiver");
        callPage(m_pages.receiverInit);
    }
    if (page(PageStep::SenderParameters)) {
        WriteTrace(TraceLevel::Detail, "Fmill:Init of pCSenderParameters");
        callPage(m_pages.senderParametersInit);
    }
    WriteTrace(TraceLevel::Detail, "Fmill:Init of pCThroughput");
    callPage(m_pages.throughputApplySettings);
    CopyContext(g_SavedContext, g_Context);
    // The same path as the menu's New; without an installed handler this step is left out.
    if (m_commandHandler) m_commandHandler(MenuId::kFileNew);
    // The command line's parse refused a path that does not fit: never a cut one.
    if (!app.m_CommandLineContext.empty() && app.m_CommandLineContext.size() < sizeof app.m_StartupContext)
        std::memcpy(app.m_StartupContext, app.m_CommandLineContext.c_str(), app.m_CommandLineContext.size() + 1);
    // Also loads a path that was already in m_StartupContext when the command line gave none.
    if (app.m_StartupContext[0] != '\0')
        app.LoadContextFile(app.m_StartupContext, app.m_bContextGiven == 0, false, false);
    const bool startReceiver = app.m_bStartReceiver != 0;
    // Either automatic mode or a single marked connection counts as a request to start the sender.
    // If the receiver is requested as well, the sender's tab wins.
    bool startSender = app.m_bStartAutomatic != 0;
    for (const std::uint8_t b : app.m_bStartSenderCnx) startSender = startSender || b != 0;
    if (startSender) selectTab(1);
    else if (startReceiver) selectTab(2);
    else selectTab(0);
    // Pages are refilled and the tab is set: automation calls may act on them from now on.
    g_bPagesReady = true;
    // Set before the steps below, so code they call already sees the start-up load as done.
    m_startupDone = true;
    // A box of a step (a load's, an export's) keeps its loop running: a session end answered it
    // and closed the dialog meanwhile, and nothing may start after that close stopped the traffic.
    const auto closed = [this] { return m_closing; };
    // The file-transfer listener's one start-up start, on the port of the block just loaded
    // (the New and the load above held their restarts back).
    if (!closed()) GetContextHost().restartFileReceiver();
    // Offered only when nothing is to be started, the option to skip it is off and the program was
    // not launched by automation.
    if (!startSender && !startReceiver && app.m_bSkipGettingStarted == 0 && app.m_bFromAutomation == 0 &&
        m_startupAssistant && !closed())
        m_startupAssistant();
    // The receiver starts before any sender connection.
    if (startReceiver && !closed()) callPage(m_pages.receiverStartIfDefined);
    if (startSender && !closed()) {
        if (app.m_bStartAutomatic != 0) {
            callPage(m_pages.senderAutomaticMode);
            // The startable check follows the switch to automatic mode, so it judges the settings
            // that will be used.
            if (CanStartAnySenderCnx() && !closed()) callPage(m_pages.startAutomatic);
        } else {
            callPage(m_pages.senderUnitaryMode);
            // Starts the marked ones of the 16 connections and passes over those that cannot
            // start. The close is tested before each one: if the session ends while connection 3
            // starts, 4 to 15 stay stopped.
            for (int i = 0; i < 16 && !closed(); ++i)
                if (app.m_bStartSenderCnx[i] != 0 && IsSenderCnxStartable(i))
                    callPage(m_pages.startStopConnection, i);
        }
    }
    UpdateMenus();
    Q_EMIT pagesReady();
}

int CFlowmillDlg::currentTab() const { return m_tab->currentIndex(); }

// Returns null for an index outside 0 to 3, such as the -1 a tab bar reports without tabs. While a
// scenario runs, tabs 1 and 2 give the read-only views if these exist and the normal pages
// otherwise; tabs 0 and 3 do not change.
QWidget* CFlowmillDlg::pageForTab(int tab) const {
    if (tab < 0 || tab >= kTabCount) return nullptr;
    if (theApp.m_bScenarioRunning.load() != 0) {
        if (tab == 1 && page(PageStep::AutoSenderStats)) return page(PageStep::AutoSenderStats);
        if (tab == 2 && page(PageStep::AutoReceiverStats)) return page(PageStep::AutoReceiverStats);
    }
    return page(kTabPages[tab]);
}

void CFlowmillDlg::selectTab(int tab) {
    {
        // Blocked so that setting the index in code does not come back through onTabChanged. For
        // the same reason m_lastTab is not updated here.
        const QSignalBlocker block(m_tab);
        m_tab->setCurrentIndex(tab);
    }
    QWidget* w = pageForTab(tab);
    if (m_shownPage && m_shownPage != w) m_shownPage->hide();
    // Becomes null when the tab has no page yet; OnNextPage tests for that.
    m_shownPage = w;
    if (w) {
        w->show();
        w->raise();
    }
}

void CFlowmillDlg::onTabChanged(int tab) {
    // Takes the keyboard focus off the tab bar.
    m_btnStartAll->setFocus();
    if (tab == 0 && theApp.m_bScenarioRunning.load() != 0) {
        // The sender parameters cannot change while a scenario runs: the tab goes back.
        const QSignalBlocker block(m_tab);
        // From tab 2, a click on tab 0 ends on 2 again. m_lastTab can still be 0, its initial
        // value, when the tab was set by selectTab; tab 1 is used then.
        m_tab->setCurrentIndex(m_lastTab == 0 ? 1 : m_lastTab);
    } else {
        HideAllPages();
        selectTab(tab);
    }
    // Read back from the tab bar, not taken from the argument, because the branch above may have
    // refused the change.
    m_lastTab = m_tab->currentIndex();
    UpdateMenus();
}

void CFlowmillDlg::OnTimer() { m_timerWork->tick(platform::TickCount()); }

void CFlowmillDlg::UpdateTitle() {
    setWindowTitle(QString::fromStdString(
        MainWindowTitle(theApp.m_bScenarioRunning.load() != 0, g_ContextPath)));
}

// Paths beyond the fourth are ignored, and entries without a path are hidden again.
void CFlowmillDlg::setRecentContexts(const std::vector<std::string>& paths) {
    for (std::size_t i = 0; i < m_recentActions.size(); ++i) {
        QAction* a = m_recentActions[i];
        const bool used = i < paths.size();
        a->setVisible(used);
        // Gives "&1 path", so the digit is the access key. The number is filled in before the
        // path, so a "%1" inside a path is left as it is.
        if (used) a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString(paths[i])));
    }
    m_recentMenu->setEnabled(!paths.empty());
}

// Besides greying the summary, this brings the sender's buttons back to their idle state once no
// connection is active and the scheduler is not running. It does so whatever `on` is, provided the
// receiver page exists.
void CFlowmillDlg::EnableSenderSummary(bool on) {
    m_senderSummaryOn = on ? 1 : 0;
    m_senderGroup->setEnabled(on);
    for (const SummaryControl& c : kSenderControls)
        if (QWidget* w = controls::findCtrl(m_client, c.id)) w->setEnabled(on);
    // Null while the page is absent and also for a placeholder, so each use below tests it.
    auto* statistics = qobject_cast<CSenderStatistics*>(page(PageStep::SenderStatistics));
    if (on && statistics) statistics->exportParametersButton()->setEnabled(false);
    // The flag is read through LoadSharedByte, once, so both tests below work with the same value.
    const bool schedulerRuns = LoadSharedByte(g_Context.automaticRunning) != 0;
    if (page(PageStep::Receiver) && !IsAnySenderCnxActive() && !schedulerRuns) {
        if (statistics) {
            statistics->clearOnStopBox()->setEnabled(true);
            statistics->stopAllButton()->SetBkColor(controls::GetSysColor(controls::kColorBtnFace));
            statistics->stopAllButton()->update();
            statistics->startAllButton()->EnableButton(CanStartAnySenderCnx());
            statistics->exportParametersButton()->setEnabled(true);
        }
        if (page(PageStep::SenderParameters)) {
            // The automatic parameters can be edited only when unitary mode is off.
            senderParametersPage().enableAutoParameters(g_Context.unitaryMode == 0);
            senderParametersPage().enableModeRadios(true);
        }
        m_btnStartAll->EnableButton(true);
    }
    const int idle = CountStartableIdleSenderCnx();
    if (CountActiveSenderCnx() != idle && !schedulerRuns && statistics && idle != 0)
        statistics->startAllButton()->EnableButton(true);
    UpdateStatusLine();
}

// The main Start button is enabled in both cases: with the receiver stopped it can start it, and
// with it running there may still be a sender to start.
void CFlowmillDlg::EnableReceiverSummary(bool enable) {
    m_receiverSummaryOn = enable ? 1 : 0;
    m_receiverGroup->setEnabled(enable);
    for (const SummaryControl& c : kReceiverControls)
        if (QWidget* w = controls::findCtrl(m_client, c.id)) w->setEnabled(enable);
    UpdateStatusLine();
    m_btnStartAll->EnableButton(true);
}

void CFlowmillDlg::focusStartSenderAndReceiver() { m_btnStartAll->setFocus(); }

void CFlowmillDlg::updateAutomationSenderRow(int cnx) {
    if (pCAutoSenderStats != nullptr) pCAutoSenderStats->UpdateConnectionRow(cnx);
}

void CFlowmillDlg::updateAutomationReceiverRow(int cnx) {
    if (pCAutoReceiverStats != nullptr) pCAutoReceiverStats->UpdateRowState(cnx);
}

void CFlowmillDlg::setBusy(bool busy) {
    // The button does not exist until buildControls has run; an earlier call does nothing.
    if (m_btnStartAll) m_btnStartAll->m_busy = busy ? 1 : 0;
}

// QDialog's own versions would end the dialog without the questions OnSysClose asks.
void CFlowmillDlg::reject() {}
void CFlowmillDlg::accept() {}

void CFlowmillDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Accepted, so the key does not travel on to a parent. QDialog's handler would press the
        // default button on Enter and call reject on Escape.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CFlowmillDlg::closeEvent(QCloseEvent* event) {
    // Refused first, so Qt leaves the window open; OnSysClose then decides, and the user can still
    // answer no.
    event->ignore();
    OnSysClose();
}
