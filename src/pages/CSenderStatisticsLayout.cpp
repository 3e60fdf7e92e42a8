// The controls of dialog 134 on their dialog-unit rectangles (Arial 9), with their control ids.
#include "pages/CSenderStatistics.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "controls/CxSkinButton.h"
#include "controls/GradientProgressCtrl.h"
#include "controls/MyEdit.h"
#include "controls/MyListCtrl.h"
#include "controls/MyListCtrl2.h"
#include "controls/SxGroupBox.h"
#include "core/Messages.h"
#include "engine/stats/RuntimeStatisticsRows.h"
#include "pages/DialogParts.h"
#include "widgets/ColorRef.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"
#include "widgets/SystemColors.h"

using namespace controls;

namespace {

// Creates the child controls and connects their signals to the page's commands. build() sets the
// font first, since the rectangles are converted from dialog units through it, then works
// downwards: mode labels and headings, the sixteen rows with both lists, and the bottom strip with
// the buttons and the export group. The controls have the page as their Qt parent, which deletes
// them, so the member pointers only refer to them.
constexpr ColorRef kGroupCaption = rgb(128, 64, 64);
constexpr ColorRef kModeLabel = rgb(182, 63, 63);
// Row i starts at 32 + 12 * i: row 0 at 32, row 15 at 212. Both lists are 12 * 16 = 192 high, so
// changing these constants moves buttons and lists together.
constexpr int kFirstRowTop = 32;
constexpr int kRowPitch = 12;

// The palette is read after setTextColour, so writing it back does not undo a text colour stored
// there. A null background leaves the label's fill alone; with a colour, auto-fill must be on or
// Qt would not paint it.
void colourLabel(QLabel& label, ColorRef text, const QColor* background = nullptr) {
    setTextColour(label, text);
    QPalette pal = label.palette();
    if (background != nullptr) {
        pal.setColor(QPalette::Window, *background);
        label.setAutoFillBackground(true);
    }
    label.setPalette(pal);
}

}  // namespace

// The ids have no common base: rows 0 and 1 stand apart, and only from row 2 (1624) to row 15
// (1637) do they run on. Look them up here instead of computing them from the row.
const std::array<int, 16> CSenderStatistics::kStartButtonIds = {1490, 15042, 1624, 1625, 1626, 1627, 1628, 1629,
                                                                 1630, 1631, 1632, 1633, 1634, 1635, 1636, 1637};

void CSenderStatistics::build() {
    setObjectName(QStringLiteral("134"));
    setDialogRoot(*this);
    setFont(designFont(QStringLiteral("Arial"), 9));
    // Must follow setFont, because the conversion is based on the page's font at this moment.
    const DialogUnits du(font());
    resize(du.x(kWidthDu), du.y(kHeightDu));
    const QColor white(Qt::white);

    auto label = [&](int id, const QString& text, int l, int t, int w, int h) {
        auto* lbl = new QLabel(text, this);
        setCtrlId(*lbl, id);
        du.place(*lbl, l, t, w, h);
        return lbl;
    };
    // Both mode labels occupy the same rectangle, so only one of them can be readable at a time.
    m_lblUnitaryMode = label(1932, QStringLiteral("Unitary Mode"), 5, 3, 70, 9);
    m_lblAutomaticMode = label(1492, QStringLiteral("Automatic Mode"), 5, 3, 70, 9);
    colourLabel(*m_lblUnitaryMode, kModeLabel, &white);
    colourLabel(*m_lblAutomaticMode, kModeLabel, &white);
    colourLabel(*label(1422, QStringLiteral("Connection"), 5, 18, 42, 9), kNavy);
    colourLabel(*label(1421, QStringLiteral("Destination"), 50, 18, 110, 9), kNavy);
    std::vector<QLabel*> headings;
    for (int k = 0; k < 7; ++k) {
        // Ids run from 1947 to 1953 and left edges from 165 to 417 in steps of 42. The last
        // heading ends at 458, within the table below, which spans 165 to 459.
        QLabel* h = label(1947 + k, QString(), 165 + 42 * k, 14, 41, 17);
        h->setAlignment(Qt::AlignCenter);
        h->setWordWrap(true);
        colourLabel(*h, kNavy);
        headings.push_back(h);
    }
    CMyListCtrl::registerHeadingLabels(true, headings);

    for (int i = 0; i < 16; ++i) {
        auto* b = new CxSkinButton(this);
        setCtrlId(*b, kStartButtonIds[static_cast<std::size_t>(i)]);
        du.place(*b, 5, kFirstRowTop + kRowPitch * i, 40, 11);
        // Stored before applyStartButtonLook, which gets only the row number and so depends on the
        // array entry.
        m_btnStart[static_cast<std::size_t>(i)] = b;
        applyStartButtonLook(i, false);
        // `i` is captured by value, so each button keeps its own row. One click handler serves
        // both start and stop, as the call toggles.
        connect(b, &QPushButton::clicked, this, [this, i] { StartStopConnection(i); });
    }
    m_DestinationList = new CMyListCtrl2(this);
    setCtrlId(*m_DestinationList, 1974);
    du.place(*m_DestinationList, 50, kFirstRowTop, 110, kRowPitch * 16);
    // Both lists work on the same rows object, which the page owns; m_rows must be filled before
    // build() runs.
    m_DestinationList->setRows(m_rows.get());
    m_StatsList = new CMyListCtrl(this);
    setCtrlId(*m_StatsList, 1975);
    m_StatsList->m_bSenderTable = 1;
    du.place(*m_StatsList, 165, kFirstRowTop, 294, kRowPitch * 16);
    m_StatsList->setRows(m_rows.get());
    for (int i = 0; i < 16; ++i) m_StatsList->setRowStartButton(i, m_btnStart[static_cast<std::size_t>(i)]);

    // 32 + 192 + 6 = 230, six units below the last row; the 22-unit buttons end at 252 on a page
    // 264 high.
    const int bottom = kFirstRowTop + kRowPitch * 16 + 6;
    m_btnStartAllConnections = new CxSkinButton(this);
    m_btnStartAllConnections->setText(QStringLiteral("Start All\nConnections"));
    setCtrlId(*m_btnStartAllConnections, 1495);
    du.place(*m_btnStartAllConnections, 5, bottom, 50, 22);
    connect(m_btnStartAllConnections, &QPushButton::clicked, this, [this] { OnStartAll(); });
    CxSkinButton::SetStartAllConnectionsButton(m_btnStartAllConnections);
    m_btnStopAllConnections = new CxSkinButton(this);
    m_btnStopAllConnections->setText(QStringLiteral("Stop All\nConnections"));
    setCtrlId(*m_btnStopAllConnections, 1638);
    du.place(*m_btnStopAllConnections, 60, bottom, 50, 22);
    connect(m_btnStopAllConnections, &QPushButton::clicked, this, [this] { OnStopAll(); });
    setStopAllLook(false);

    auto push = [&](int id, const QString& text, int l, int t, int w, int h) {
        auto* b = new QPushButton(text, this);
        setCtrlId(*b, id);
        du.place(*b, l, t, w, h);
        // Inside a QDialog, an auto-default button could be pressed by the Enter key.
        b->setAutoDefault(false);
        return b;
    };
    m_btnResetDisplay = push(1499, QStringLiteral("Reset Display"), 115, bottom, 55, 13);
    connect(m_btnResetDisplay, &QPushButton::clicked, this, [this] { OnResetDisplay(); });
    m_chkClearOnStop = new QCheckBox(QStringLiteral("Clear on Stop"), this);
    setCtrlId(*m_chkClearOnStop, 1900);
    du.place(*m_chkClearOnStop, 115, bottom + 14, 60, 9);
    m_chkClearOnStop->setToolTip(QString::fromUtf8(MessageText(194)));
    setTextColour(*m_chkClearOnStop, kNavy);  // grey while a run turns it off
    // Uses clicked, which Qt does not emit for setChecked. UpdateFromConfig can therefore set the
    // box without running OnClearOnStop, which would wipe the records when the box is unticked.
    connect(m_chkClearOnStop, &QCheckBox::clicked, this, [this] { OnClearOnStop(); });
    m_btnChooseColumns = push(1503, QStringLiteral("Choose Columns"), 178, bottom, 60, 13);
    connect(m_btnChooseColumns, &QPushButton::clicked, this, [this] { m_StatsList->ChooseColumns(); });

    auto* group = new CSxGroupBox(this);
    setCtrlId(*group, 1913);
    group->SetText(QStringLiteral("Export Statistics into a File"), false);
    group->SetTextColors(kGroupCaption, GetSysColor(kColorBtnFace), false);
    du.place(*group, 245, bottom - 4, 214, 30);
    m_ExportStatus = new CMyEdit(this);
    setCtrlId(*m_ExportStatus, 2006);
    m_ExportStatus->m_bArrowCursor = 1;
    m_ExportStatus->m_bGreyBackground = 1;
    m_ExportStatus->m_bNavyText = 1;
    m_ExportStatus->m_bIgnoreClicks = 1;
    m_ExportStatus->setReadOnly(true);
    du.place(*m_ExportStatus, 250, bottom + 8, 80, 12);
    m_ExportProgress = new CGradientProgressCtrl(this);
    setCtrlId(*m_ExportProgress, 1939);
    // Covers 335 to 400, the same stretch as Start (335 to 365) and Stop (370 to 400), so the bar
    // and those buttons must not be shown together.
    du.place(*m_ExportProgress, 335, bottom + 9, 65, 10);
    m_ExportProgress->SetRange(0, 100);
    m_ExportProgress->SetPos(0);
    m_ExportProgress->hide();
    m_btnExportParameters = push(1501, QStringLiteral("Parameters"), 405, bottom + 7, 50, 13);
    connect(m_btnExportParameters, &QPushButton::clicked, this, [this] { OnExportParameters(); });
    m_btnExportStart = push(1500, QStringLiteral("Start"), 335, bottom + 7, 30, 13);
    connect(m_btnExportStart, &QPushButton::clicked, this, [this] { OnExportStart(); });
    m_btnExportStop = new CxSkinButton(this);
    m_btnExportStop->setText(QStringLiteral("Stop"));
    setCtrlId(*m_btnExportStop, 1502);
    du.place(*m_btnExportStop, 370, bottom + 7, 30, 13);
    connect(m_btnExportStop, &QPushButton::clicked, this, [this] { OnExportStop(); });
    // Start and Stop begin hidden, and SetExportState hides them again with each state it accepts;
    // enabling them does not make them visible.
    m_btnExportStart->hide();
    m_btnExportStop->hide();

    // Only the interval and the connection are set up, with no start() call, so building the page
    // does not by itself produce ticks.
    m_timer = new QTimer(this);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}
