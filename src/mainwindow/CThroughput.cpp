/*
 * Builds the throughput page in code and keeps its controls in step with the graph settings in
 * g_Context. The constructor only creates the controls; ApplySettings then fills them from the
 * block. A click or a finished edit runs a handler, which changes the block, sets the affected
 * controls again and ends in InvalidatePlot. Painting happens later and reads the block and the
 * rings afresh, so a handler passes nothing to the plot. The two user bounds are checked against
 * each other's stored value, so accepting one can trigger a new check of the other.
 */
#include "mainwindow/CThroughput.h"

#include "controls/GradientProgressCtrl.h"
#include "controls/MyEdit.h"
#include "core/ContextAccess.h"
#include "core/FlowmillApp.h"
#include "core/Help.h"
#include "core/Settings.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace controls;

// The id arrays and m_checks share one index: entry n belongs to the connection labelled n + 1.
const std::array<int, 16> CThroughput::kCheckIds = {1781, 1791, 1792, 1793, 1794, 1795, 1796, 1797,
                                                    1806, 1809, 1812, 1815, 1818, 1821, 1824, 1827};
const std::array<int, 16> CThroughput::kSwatchIds = {1783, 1798, 1799, 1800, 1801, 1802, 1803, 1804,
                                                     1807, 1810, 1813, 1816, 1819, 1822, 1825, 1828};
// Eight colours serve sixteen connections through n % 8, so #01 and #09 are both white; the solid
// or dotted pattern tells them apart.
const std::array<QRgb, 8> CThroughput::kColours = {qRgb(255, 255, 255), qRgb(255, 0, 0),
                                                   qRgb(255, 255, 0),   qRgb(0, 255, 0),
                                                   qRgb(0, 255, 255),   qRgb(255, 0, 255),
                                                   qRgb(0, 0, 255),     qRgb(192, 192, 192)};

namespace {

constexpr int kFrameIds[16] = {1782, 1784, 1785, 1786, 1787, 1788, 1789, 1790,
                               1805, 1808, 1811, 1814, 1817, 1820, 1823, 1826};
const QColor kTxGreen(0, 192, 0);
const QColor kRxYellow(255, 255, 0);

// A static painted by a function (swatches, frames, the plot).
class PaintedStatic : public QWidget {
public:
    PaintedStatic(QWidget* parent, std::function<void(QPainter&, const QRect&)> paint)
        : QWidget(parent), m_paint(std::move(paint)) {
        // Qt does not clear the background of an opaque widget, so each paint function has to fill
        // the whole rectangle it is given.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        m_paint(p, rect());
    }

private:
    std::function<void(QPainter&, const QRect&)> m_paint;
};

// Sets the text colour for both the label role and the button role, so one helper serves labels
// and check boxes. Without a background the widget's fill stays as it was.
void colourText(QWidget& w, const QColor& text, const QColor* background = nullptr) {
    QPalette pal = w.palette();
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::ButtonText, text);
    if (background != nullptr) {
        pal.setColor(QPalette::Window, *background);
        // Buttons fill with their Button role by default: the check boxes need the Window colour.
        w.setBackgroundRole(QPalette::Window);
        w.setAutoFillBackground(true);
    }
    w.setPalette(pal);
}

// Returns a pointer to the whole row of flags for the current display mode, so a caller sees the
// block's own data and not a copy. The row comes from the graphDisplayMode function, not from the
// raw field of that name.
std::uint8_t (*modeChecks(ContextBlock& b))[kConnectionCount] {
    const auto mode = static_cast<int>(graphDisplayMode(b));
    return &b.graphConnectionChecks[mode];
}

bool storedModeKnown(const ContextBlock& b) {
    return b.graphDisplayMode >= 0 && b.graphDisplayMode <= 2;
}

}  // namespace

CThroughput::CThroughput(QWidget* parent) : QWidget(parent) { build(); }

void CThroughput::build() {
    setObjectName(QStringLiteral("137"));
    setDialogRoot(*this);
    setFont(designFont(QStringLiteral("Arial"), 9));
    // Dialog units are worked out from the font, so the font has to be set before this line; every
    // position below depends on it.
    const DialogUnits du(font());
    resize(du.x(kWidthDu), du.y(kHeightDu));

    auto label = [&](int id, const QString& text, int l, int t, int w, int h) {
        auto* lbl = new QLabel(text, this);
        setCtrlId(*lbl, id);
        du.place(*lbl, l, t, w, h);
        colourText(*lbl, QColor(0, 0, 128));
        return lbl;
    };
    auto group = [&](int id, const QString& text, int l, int t, int w, int h) {
        auto* g = new QGroupBox(text, this);
        setCtrlId(*g, id);
        du.place(*g, l, t, w, h);
        colourText(*g, QColor(128, 64, 64));
        // The controls inside a group are its siblings, not its children, so the group box has to
        // lie below them or it could cover them and take their clicks.
        g->lower();
    };
    group(1769, QStringLiteral("Graphical Display"), 5, 2, 455, 190);
    group(15082, QStringLiteral("Display Configuration"), 5, 194, 225, 68);
    group(15112, QStringLiteral("Physical Link Throughput"), 235, 194, 225, 68);

    // The globals are read when the plot is painted, not when the page is built, so a plain
    // update() is enough to show new data or settings.
    m_plot = new PaintedStatic(this, [this](QPainter& p, const QRect& r) {
        PaintPlot(p, r, g_Context, ThroughputPlot::Rings::engine(), g_RingIndex, g_BinaryUnits != 0);
    });
    setCtrlId(*m_plot, 1502);
    du.place(*m_plot, 48, 14, 330, 160);
    const int labelIds[6] = {1707, 1705, 1704, 1703, 1702, 1706};
    // The plot starts at 14 and is 160 units high, so six labels 32 units apart match its five
    // equal steps. Label 0 spans 10 to 19, centred near the top edge at 14; label 5 starts at 170
    // and is centred near the bottom edge at 174.
    for (int k = 0; k < 6; ++k) {
        m_yLabels[k] = label(labelIds[k], QString(), 8, 10 + 32 * k, 39, 9);
        m_yLabels[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    m_timeLabel = label(1837, QString(), 48, 177, 330, 9);
    m_timeLabel->setAlignment(Qt::AlignCenter);

    const QColor black(Qt::black);
    // Two columns of eight: n = 9 gives left 422 and top 14 + 12 * 1 = 26. The frame is created
    // first because later siblings are stacked above earlier ones, and the swatch and check box
    // must show on top of it.
    for (int n = 0; n < 16; ++n) {
        const int l = n < 8 ? 385 : 422, t = 14 + 12 * (n % 8);
        auto* frame = new PaintedStatic(this, [](QPainter& p, const QRect& r) { p.fillRect(r, Qt::black); });
        setCtrlId(*frame, kFrameIds[n]);
        du.place(*frame, l, t, 36, 11);
        const QColor colour = QColor::fromRgb(kColours[n % 8]);
        // The colour and n are captured by value, since the function runs long after this loop has
        // ended.
        auto* swatch = new PaintedStatic(this, [colour, n](QPainter& p, const QRect& r) {
            if (n < 8) {
                p.fillRect(r, colour);
                return;
            }
            p.fillRect(r, Qt::black);
            QPen pen(colour, 1, Qt::DotLine);
            pen.setCosmetic(true);
            p.setPen(pen);
            for (int y = r.top(); y <= r.bottom(); ++y) p.drawLine(r.left(), y, r.right(), y);
        });
        setCtrlId(*swatch, kSwatchIds[n]);
        du.place(*swatch, l + 25, t + 2, 9, 7);
        m_checks[n] = new QCheckBox(QStringLiteral("#%1").arg(n + 1, 2, 10, QLatin1Char('0')), this);
        setCtrlId(*m_checks[n], kCheckIds[n]);
        du.place(*m_checks[n], l + 1, t + 1, 23, 9);
        colourText(*m_checks[n], Qt::white, &black);
        // The handlers hang on clicked, which setChecked does not emit. They can therefore set
        // check marks themselves without being called again; with toggled they would run on their
        // own changes.
        connect(m_checks[n], &QCheckBox::clicked, this, [this, n] { OnConnectionCheck(n); });
    }
    auto* legend = new PaintedStatic(this, [](QPainter& p, const QRect& r) { p.fillRect(r, Qt::black); });
    setCtrlId(*legend, 1772);
    du.place(*legend, 385, 114, 73, 26);
    const std::pair<int, QColor> legendSwatches[2] = {{1773, kTxGreen}, {1774, kRxYellow}};
    for (int k = 0; k < 2; ++k) {
        const QColor c = legendSwatches[k].second;
        auto* s = new PaintedStatic(this, [c](QPainter& p, const QRect& r) { p.fillRect(r, c); });
        setCtrlId(*s, legendSwatches[k].first);
        du.place(*s, 389, 118 + 11 * k, 9, 7);
        QLabel* text = label(1775 + k, k == 0 ? QStringLiteral("Total Tx") : QStringLiteral("Total Rx"), 402,
                             117 + 11 * k, 52, 9);
        colourText(*text, c, &black);
    }

    auto radio = [&](int id, const QString& text, int l, int t, int w) {
        auto* r = new QRadioButton(text, this);
        setCtrlId(*r, id);
        du.place(*r, l, t, w, 10);
        // All radio buttons here have the same parent, so Qt would treat the modes, Tx/Rx and the
        // scales as one exclusive group. With that off, the handlers must set and clear the marks
        // of their own group.
        r->setAutoExclusive(false);
        return r;
    };
    const int modeIds[3] = {1770, 15152, 15162};
    const char* modeTexts[3] = {"Sender+ Receiver", "Sender", "Receiver"};
    for (int m = 0; m < 3; ++m) {
        m_modes[m] = radio(modeIds[m], QString::fromLatin1(modeTexts[m]), 12, 205 + 11 * m, 75);
        connect(m_modes[m], &QRadioButton::clicked, this, [this, m] { OnMode(m); });
    }
    m_tx = radio(1779, QStringLiteral("Tx"), 95, 216, 25);
    m_rx = radio(1780, QStringLiteral("Rx"), 125, 216, 25);
    connect(m_tx, &QRadioButton::clicked, this, [this] { OnTxRx(true); });
    connect(m_rx, &QRadioButton::clicked, this, [this] { OnTxRx(false); });
    m_sum = new QCheckBox(QStringLiteral("Sum of all Connections"), this);
    setCtrlId(*m_sum, 1778);
    du.place(*m_sum, 95, 227, 100, 10);
    connect(m_sum, &QCheckBox::clicked, this, [this] { OnSum(); });
    label(15092, QStringLiteral("Refresh time for the graphic display (1 to 60 seconds)"), 12, 246, 180, 9);
    m_refresh = new CMyEdit(this);
    setCtrlId(*m_refresh, 15102);
    du.place(*m_refresh, 195, 244, 25, 12);

    const int scaleIds[4] = {1512, 15132, 15133, 15142};
    const int scales[4] = {10, 100, 1000, -1};
    for (int k = 0; k < 4; ++k) {
        // The first three buttons stand at 242, 294 and 346; k = 3 wraps to the first column on
        // the next row. Its final height is set by the move after the loop.
        m_scales[k] = radio(scaleIds[k], QString(), 242 + 52 * (k % 3), 205 + (k == 3 ? 12 : 0), k == 3 ? 80 : 50);
        const int scale = scales[k];
        connect(m_scales[k], &QRadioButton::clicked, this, [this, scale] { OnScale(scale); });
    }
    m_scales[3]->move(du.x(242), du.y(218));
    m_minLabel = label(2055, QString(), 242, 232, 170, 9);
    m_maxLabel = label(2056, QString(), 242, 246, 170, 9);
    m_userMin = new CMyEdit(this);
    setCtrlId(*m_userMin, 16113);
    du.place(*m_userMin, 415, 230, 40, 12);
    m_userMax = new CMyEdit(this);
    setCtrlId(*m_userMax, 16112);
    du.place(*m_userMax, 415, 244, 40, 12);
    for (CMyEdit* e : {m_refresh, m_userMin, m_userMax}) {
        e->m_bFilterKeys = 1;
        e->m_bIntegerField = 1;
        e->m_bSignalInvalid = 1;
    }
    // editingFinished comes on Enter or when the field loses focus, so a half-typed bound is not
    // checked against the other one.
    connect(m_refresh, &QLineEdit::editingFinished, this, [this] { OnRefreshTimeChanged(); });
    connect(m_userMin, &QLineEdit::editingFinished, this, [this] { OnUserMinChanged(); });
    connect(m_userMax, &QLineEdit::editingFinished, this, [this] { OnUserMaxChanged(); });

    auto* reset = new QPushButton(QStringLiteral("Reset Display"), this);
    setCtrlId(*reset, 15043);
    du.place(*reset, 385, 150, 73, 14);
    // Keeps Enter in one of the edit fields from pressing this button when the page sits in a
    // dialog.
    reset->setAutoDefault(false);
    connect(reset, &QPushButton::clicked, this, [this] { OnResetDisplay(); });
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    setCtrlId(*help, 1927);
    du.place(*help, 385, 168, 73, 14);
    help->setAutoDefault(false);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(); });

    // The notice and the bar overlap the plot's area and are created after it, which puts them
    // above it when shown.
    m_notice = label(1937,
                     QStringLiteral("The Automation Tool for Flowmill V2 is running a scenario. You can view the "
                                    "statistics in the different tabs only."),
                     48, 60, 330, 20);
    m_notice->setWordWrap(true);
    m_notice->setAlignment(Qt::AlignCenter);
    colourText(*m_notice, QColor(255, 0, 0), &black);
    m_notice->hide();
    m_bar = new CGradientProgressCtrl(this);
    setCtrlId(*m_bar, 1940);
    du.place(*m_bar, 100, 84, 226, 8);
    m_bar->SetRange(0, 100);
    m_bar->SetPos(0);
    m_bar->hide();
    m_barTimer = new QTimer(this);
    m_barTimer->setInterval(50);
    connect(m_barTimer, &QTimer::timeout, this, [this] {
        // Runs through 0 to 100 and starts over: 101 steps of 50 ms, so about five seconds a
        // round.
        m_barPos = m_barPos == 100 ? 0 : m_barPos + 1;
        m_bar->SetPos(m_barPos);
    });
}

QRect CThroughput::plotRect() const { return m_plot->geometry(); }

// Takes the block, rings and index as arguments and touches no widget, which is why the same code
// can draw into an image.
void CThroughput::PaintPlot(QPainter& p, const QRect& area, const ContextBlock& block,
                            const ThroughputPlot::Rings& rings, int ringIndex, bool binary) {
    const int left = area.left(), top = area.top();
    // One past the last pixel on each axis: an area at 0 that is 330 wide gives right = 330, while
    // QRect::right() would give 329.
    const int right = left + area.width(), bottom = top + area.height();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(area, Qt::black);
    const auto range =
        ThroughputPlot::range(block.graphScale, block.graphUserMin, block.graphUserMax, binary);
    QPen grid(QColor(100, 100, 100), 1);
    grid.setCosmetic(true);
    p.setPen(grid);
    for (int y : ThroughputPlot::gridYs(range, top, bottom)) p.drawLine(left, y, right, y);
    const int R = ThroughputPlot::clampedRefresh(block.graphRefreshSeconds);
    for (int x : ThroughputPlot::gridXs(ringIndex, R, left, right)) p.drawLine(x, top, x, bottom - 2);

    const auto curves = ThroughputPlot::pointValues(
        rings, ringIndex, R, graphDisplayMode(block), block.graphShowTotal != 0,
        block.graphConnectionChecks[static_cast<int>(graphDisplayMode(block))], block.graphShowTx != 0);
    QPen red(QColor(255, 0, 0), 1);
    red.setCosmetic(true);
    // Each curve is cut into runs of points that share a clipped state. A segment takes the state
    // of its later point: if only point 2 is clipped, the segment from 1 to 2 is red and the one
    // from 2 to 3 has the curve's own pen again.
    for (const auto& c : curves) {
        QPen pen;
        switch (c.pen) {
        case ThroughputPlot::Pen::TotalTx: pen = QPen(kTxGreen, 1); break;
        case ThroughputPlot::Pen::TotalRx: pen = QPen(kRxYellow, 1); break;
        case ThroughputPlot::Pen::Solid2: pen = QPen(QColor::fromRgb(kColours[c.connection % 8]), 2); break;
        case ThroughputPlot::Pen::Dotted:
            pen = QPen(QColor::fromRgb(kColours[c.connection % 8]), 1, Qt::DotLine);
            break;
        }
        // A cosmetic pen keeps its width in device pixels even when the painter is scaled.
        pen.setCosmetic(true);
        // Segments of one pen go out as one polyline so a dotted pattern runs on across points.
        QPolygon run;
        bool runClipped = false;
        run << QPoint(ThroughputPlot::pointX(0, left, right), ThroughputPlot::yFor(c.values[0], range, top, bottom).y);
        // Draws the run so far, then starts the next one from its last point so that the curve has
        // no gap where the colour changes. A run of one point has no segment and draws nothing, as
        // when point 1 is already clipped.
        auto flush = [&] {
            if (run.size() > 1) {
                p.setPen(runClipped ? red : pen);
                p.drawPolyline(run);
            }
            const QPoint lastPoint = run.last();
            run.clear();
            run << lastPoint;
        };
        for (int i = 1; i < ThroughputPlot::kPoints; ++i) {
            const auto pos = ThroughputPlot::yFor(c.values[i], range, top, bottom);
            if (pos.clipped != runClipped) {
                flush();
                runClipped = pos.clipped;
            }
            run << QPoint(ThroughputPlot::pointX(i, left, right), pos.y);
        }
        // The loop draws a run only when the state changes, so the last run, or a curve that never
        // changes state, is drawn here.
        flush();
    }
}

void CThroughput::InvalidatePlot(bool erase) {
    (void)erase;  // the plot paints every pixel: nothing to erase
    m_plot->update();
    const bool scenario = theApp.m_bScenarioRunning.load() != 0;
    m_notice->setVisible(scenario);
    m_bar->setVisible(scenario);
    // start() on a running timer begins its interval anew, so without the check, repaints less
    // than 50 ms apart would hold the bar still.
    if (scenario && !m_barTimer->isActive()) m_barTimer->start();
    if (!scenario) m_barTimer->stop();
}

void CThroughput::ShowHelp() {
    if (showHelpPage) showHelpPage("HELP-THROUGHPUT");
    else ShowHelpPage("HELP-THROUGHPUT");
}

void CThroughput::UpdateScaleLabels() {
    const auto texts = ThroughputPlot::scaleLabels(g_Context.graphScale, g_Context.graphUserMin,
                                                   g_Context.graphUserMax, g_BinaryUnits != 0);
    for (int k = 0; k < 6; ++k) m_yLabels[k]->setText(QString::fromStdString(texts[k]));
    InvalidatePlot(true);
}

// A value other than 100, 1000 or -1 selects the first button and is stored as 10. The bound
// fields and their captions are usable only with the user scale.
void CThroughput::OnScale(int graphScale) {
    const int index = graphScale == 100 ? 1 : graphScale == 1000 ? 2 : graphScale == -1 ? 3 : 0;
    for (int k = 0; k < 4; ++k) m_scales[k]->setChecked(k == index);
    const bool user = index == 3;
    m_userMin->EnableEdit(user);
    m_userMax->EnableEdit(user);
    m_minLabel->setEnabled(user);
    m_maxLabel->setEnabled(user);
    if (user) {
        // The user scale is not stored here: checkUserMax sets graphScale to -1 and refreshes the
        // labels, and does so only if the maximum passes its check.
        OnUserMaxChanged();
        return;
    }
    g_Context.graphScale = index == 1 ? 100 : index == 2 ? 1000 : 10;
    UpdateScaleLabels();
}

// The sixteen boxes show one mode's row at a time, so this has to follow each change of the stored
// mode.
void CThroughput::showChecks() {
    const auto& row = *modeChecks(g_Context);
    for (int n = 0; n < 16; ++n) m_checks[n]->setChecked(row[n] != 0);
}

// With both sides shown, no choice of connection, direction or sum is open. In the other modes the
// sum still locks the sixteen boxes, while Tx, Rx and the sum box stay usable.
void CThroughput::enableConnectionControls() {
    const bool perConnection = graphDisplayMode(g_Context) != GraphDisplayMode::BothSides;
    for (QCheckBox* c : m_checks) c->setEnabled(perConnection && g_Context.graphShowTotal == 0);
    m_tx->setEnabled(perConnection);
    m_rx->setEnabled(perConnection);
    m_sum->setEnabled(perConnection);
}

// `mode` is used as an index into the rows of flags and must be 0 to 2. It is stored before
// showChecks, which reads it from the block.
void CThroughput::OnMode(int mode) {
    for (int m = 0; m < 3; ++m) m_modes[m]->setChecked(m == mode);
    g_Context.graphDisplayMode = mode;
    showChecks();
    if (mode != 0) {
        bool any = false;
        for (std::uint8_t c : g_Context.graphConnectionChecks[mode]) any = any || c != 0;
        // On entry to a one-sided mode the sum is made the opposite of "some connection is
        // ticked". No tick and sum off turns the sum on, so there is a curve to show; a tick and
        // sum on turns it off. OnSum is a toggle, so it is called only when the two agree.
        if (any == (g_Context.graphShowTotal != 0)) OnSum();
    }
    enableConnectionControls();
    InvalidatePlot(true);
}

void CThroughput::OnTxRx(bool tx) {
    g_Context.graphShowTx = tx ? 1 : 0;
    m_tx->setChecked(tx);
    m_rx->setChecked(!tx);
    InvalidatePlot(true);
}

// Flips the stored flag and sets the box from it, instead of reading the box. That lets OnMode
// call it when nobody clicked.
void CThroughput::OnSum() {
    g_Context.graphShowTotal = g_Context.graphShowTotal ? 0 : 1;
    m_sum->setChecked(g_Context.graphShowTotal != 0);
    enableConnectionControls();
    InvalidatePlot(true);
}

void CThroughput::OnConnectionCheck(int connection) {
    // A mode out of range has no row of checks: nothing is written past them.
    if (storedModeKnown(g_Context)) {
        std::uint8_t& c = g_Context.graphConnectionChecks[g_Context.graphDisplayMode][connection];
        c = c ? 0 : 1;
    }
    // The box is set from the stored flag, so a click that changed nothing in the block is undone
    // on screen too.
    m_checks[connection]->setChecked((*modeChecks(g_Context))[connection] != 0);
    InvalidatePlot(true);
}

void CThroughput::OnResetDisplay() {
    // Clears the shared rings themselves, so the recorded points are gone and not just hidden on
    // this page.
    ThroughputPlot::clearRings(g_History, g_SentTotalRing, g_ReceivedTotalRing);
    InvalidatePlot(true);
}

// An empty or out-of-range entry is ignored: the stored time and the caption under the plot keep
// their last good value. The range is tested on the 64-bit number, before it is narrowed to 32
// bits.
void CThroughput::OnRefreshTimeChanged() {
    const QString text = m_refresh->text();
    if (text.isEmpty()) return;
    const std::int64_t v = leadingInteger(text);
    if (v < 1 || v > ThroughputPlot::kMaxRefresh) return;
    g_Context.graphRefreshSeconds = static_cast<std::int32_t>(v);
    m_timeLabel->setText(QString::fromStdString(ThroughputPlot::timeLabel(static_cast<int>(v))));
    InvalidatePlot(true);
}

// m_bCountedInvalid records whether this field has already been added to the count of invalid
// fields. Two failed checks in a row add it once, and the next good one removes it once, so the
// calls stay paired.
void CThroughput::markField(CMyEdit& field, bool valid) {
    if (valid) {
        field.m_bInvalidShown = 0;
        if (field.m_bCountedInvalid) {
            field.RemoveInvalidField();
            field.m_bCountedInvalid = 0;
        }
    } else {
        field.m_bInvalidShown = 1;
        if (!field.m_bCountedInvalid) {
            field.AddInvalidField();
            field.m_bCountedInvalid = 1;
        }
    }
    field.update();
}

// The minimum must lie strictly below the stored maximum, not the text in the other field: with
// 500 stored, 499 passes and 500 fails. An empty field is left with the mark it had.
void CThroughput::checkUserMin(bool store) {
    const QString text = m_userMin->text();
    if (text.isEmpty()) return;
    const std::int64_t v = leadingInteger(text);
    const std::int64_t top = g_BinaryUnits ? 1048575 : 999999;
    const bool valid = v >= 0 && v < g_Context.graphUserMax && v <= top;
    if (valid && store) {
        g_Context.graphUserMin = static_cast<std::int32_t>(v);
        // Accepting a bound also selects the user-defined scale in the block.
        g_Context.graphScale = -1;
        UpdateScaleLabels();
    }
    markField(*m_userMin, valid);
    // A new minimum can make a rejected maximum good: with 100 stored, a maximum of 50 fails, but
    // once the minimum is 20 it passes and is stored. This field is marked valid first, so the
    // check of the other one does not call back here and the recursion ends.
    if (valid && store && m_userMax->m_bCountedInvalid) OnUserMaxChanged();
}

// Mirrors checkUserMin against the stored minimum, with a top one higher so that a larger maximum
// exists even for the highest minimum allowed.
void CThroughput::checkUserMax(bool store) {
    const QString text = m_userMax->text();
    if (text.isEmpty()) return;
    const std::int64_t v = leadingInteger(text);
    const std::int64_t top = g_BinaryUnits ? 1048576 : 1000000;
    const bool valid = v > 0 && v <= top && v > g_Context.graphUserMin;
    if (valid && store) {
        g_Context.graphUserMax = static_cast<std::int32_t>(v);
        g_Context.graphScale = -1;
        UpdateScaleLabels();
    }
    markField(*m_userMax, valid);
    if (valid && store && m_userMin->m_bCountedInvalid) OnUserMinChanged();
}

void CThroughput::OnUserMinChanged() { checkUserMin(true); }
void CThroughput::OnUserMaxChanged() { checkUserMax(true); }

void CThroughput::ApplySettings() {
    ContextBlock& b = g_Context;
    // The bounds are mended one by one, before they are shown: a maximum of 0 becomes 5 and a
    // minimum of -3 becomes 0. Whether they fit together is left to the checks further down.
    if (b.graphUserMax <= 4) b.graphUserMax = 5;
    if (b.graphUserMin < 0) b.graphUserMin = 0;
    const bool binary = g_BinaryUnits != 0;
    m_userMin->m_fMin = 0;
    m_userMin->m_fMax = binary ? 1048575.0f : 999999.0f;
    m_userMin->setText(QString::number(b.graphUserMin));
    m_userMax->m_fMin = 1;
    m_userMax->m_fMax = binary ? 1048576.0f : 1000000.0f;
    m_userMax->setText(QString::number(b.graphUserMax));
    m_refresh->m_fMin = 1;
    m_refresh->m_fMax = 60;
    m_refresh->setMaxLength(2);
    m_refresh->setText(QString::number(b.graphRefreshSeconds));
    // Called directly because setText does not emit editingFinished; it sets the caption under the
    // plot.
    OnRefreshTimeChanged();

    const char* const decimal[6] = {"10 Mb/s", "100 Mb/s", "1 Gb/s", "User-defined scale:",
                                    "Minimum Value (from 0 to 999,999 kb/s):",
                                    "Maximum Value (from 1 to 1,000,000 kb/s):"};
    const char* const binaryTexts[6] = {"10 Mib/s", "100 Mib/s", "1 Gib/s", "User-defined scale:",
                                        "Minimum Value (from 0 to 1,048,575 Kib/s):",
                                        "Maximum Value (from 1 to 1,048,576 Kib/s):"};
    const char* const* texts = binary ? binaryTexts : decimal;
    for (int k = 0; k < 4; ++k) m_scales[k]->setText(QString::fromLatin1(texts[k]));
    m_minLabel->setText(QString::fromLatin1(texts[4]));
    m_maxLabel->setText(QString::fromLatin1(texts[5]));
    // The highest decimal minimum, 999999, has six digits, and the binary one, 1048575, has seven.
    // The maximum needs seven in both units.
    m_userMin->setMaxLength(binary ? 7 : 6);
    m_userMax->setMaxLength(7);

    // Only checks and marks: storing would set graphScale to -1 and lose a fixed scale before it
    // is read below.
    checkUserMin(false);
    checkUserMax(false);

    m_scales[3]->setEnabled(true);
    const int scale = b.graphScale;
    OnScale(scale == -1 || scale == 100 || scale == 1000 ? scale : 10);
    // Needed for the user scale: if the maximum fails its check, OnScale returns without having
    // set the axis labels.
    UpdateScaleLabels();

    const int mode = static_cast<int>(graphDisplayMode(b));
    // The marks are set directly, not through OnMode, which would write the mode back and might
    // flip the sum flag.
    for (int m = 0; m < 3; ++m) m_modes[m]->setChecked(m == mode);
    showChecks();
    m_tx->setChecked(b.graphShowTx == 1);
    m_rx->setChecked(b.graphShowTx == 0);
    m_sum->setChecked(b.graphShowTotal != 0);
    enableConnectionControls();
    InvalidatePlot(true);
}
