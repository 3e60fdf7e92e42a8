/*
 * Edits the general parameters in a dialog and stores them when OK is pressed. kDisplayFieldRules
 * drives the number fields: its order fixes the layout, the order of checking and the index by
 * which LoadFields and OnOK address each value. OnOK checks all six texts before it stores
 * anything, then writes the numbers to the configuration block and the unit and notation choices
 * to globals and the user's settings. Cancel changes none of these.
 */
#include "services/CConfigDisplay.h"

#include "controls/MyEdit.h"
#include "core/Settings.h"
#include "pages/CReceiver.h"
#include "pages/ConnectionPages.h"
#include "pages/DialogParts.h"
#include "platform/SettingsStore.h"
#include "services/SettingsDialogParts.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <cstring>

using namespace settingsui;

namespace {

// Opens its own store for the one value and syncs it before returning, so the choice does not wait
// for a later write.
void writeSetting(const char* name, int value) {
    platform::SettingsStore user(QStringLiteral("FlowmillV2"));
    user.setValue(QStringLiteral("Settings"), QString::fromLatin1(name), value);
    user.sync();
}

// The cast gives null when there is no receiver page or the page is of another type; both count as
// not running.
bool receiverPageRunning() {
    const auto* page = dynamic_cast<const CReceiver*>(g_pReceiver);
    return page != nullptr && page->m_bReceiving.load() != 0;
}

// The labels of the six fields, in rule order.
constexpr const char* kFieldLabels[6] = {
    "Statistics refresh period (1 to 60 s):", "Throughput averaging window (1 to 60 s):",
    "TCP echo timeout (1 to 9,999 ms):",      "UDP echo timeout (1 to 9,999 ms):",
    "SO_RCVBUF (1,024 to 6,553,500 bytes):",  "SO_SNDBUF (0 to 6,553,500 bytes):",
};

}  // namespace

// Compares in 64 bits, before any narrowing to the stored type. For the refresh period "60" passes
// and "61" returns 0, its index. The extra test for zero matters where the minimum is 0, as for
// the send buffer: there "0" is valid, but a text such as "00", which only reads as zero, is
// refused.
int firstInvalidDisplayField(const std::array<QString, 6>& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const DisplayFieldRule& rule = kDisplayFieldRules[i];
        const QString text = texts[i].trimmed();
        const std::int64_t v = leadingInteger(text);
        if (v < rule.min || v > rule.max || (v == 0 && text != QStringLiteral("0"))) return static_cast<int>(i);
    }
    return -1;
}

void storeUsedUnit(bool binary) {
    // Comes before the copy below, which then replaces the first unit text; in the opposite order
    // the capital K could be overwritten.
    applyUsedUnit(binary ? 1 : 0);
    // Start-up writes "kiB"; this dialog writes the capital K.
    if (binary) std::strncpy(g_SizeUnits[0], "KiB", sizeof g_SizeUnits[0] - 1);
    writeSetting("UsedUnit", binary ? 1 : 0);
}

void storeScientificDisplay(bool scientific) {
    // Stored as exactly 0 or 1, and the same number goes to the settings.
    g_ScientificDisplay = scientific ? 1 : 0;
    writeSetting("ScientificDisplay", g_ScientificDisplay);
}

CConfigDisplay::CConfigDisplay(QWidget* parent, ContextBlock& block, std::function<bool()> receiverRunning)
    : QDialog(parent), m_Block(block), m_receiverRunning(std::move(receiverRunning)) {
    setObjectName(QStringLiteral("142"));
    setModal(true);
    setWindowTitle(QStringLiteral("Flowmill V2 - General Parameters"));
    setFont(controls::designFont(QStringLiteral("Arial"), 8));
    const controls::DialogUnits du(font());
    setFixedSize(du.x(356), du.y(170));
    // Three groups of two fields on the left, units and notation on the right.
    constexpr int kGroupIds[3] = {1642, 1648, 1997};
    const char* const groupCaptions[3] = {"Statistics", "Echo Timeouts", "Socket Buffers"};
    for (int g = 0; g < 3; ++g) {
        const int top = 4 + g * 50;
        frame(*this, du, kGroupIds[g], QString::fromLatin1(groupCaptions[g]), QRect(4, top, 200, 46), kNavy);
        for (int k = 0; k < 2; ++k) {
            // Turns group and row into the rule index: the second row of the middle group (g 1, k
            // 1) is field 3, the UDP echo timeout, with its edit at 54 + 12 + 16 = 82 dialog units
            // from the top.
            const int i = g * 2 + k;
            const DisplayFieldRule& rule = kDisplayFieldRules[static_cast<std::size_t>(i)];
            label(*this, du, 0, QString::fromLatin1(kFieldLabels[i]), QRect(10, top + 14 + k * 16, 140, 8));
            // The width alone does not keep a value in range: seven characters allow 9,999,999
            // where the limit is 6,553,500. OnOK therefore checks the number again.
            m_fields[static_cast<std::size_t>(i)] =
                rangeEdit(*this, du, rule.id, rule.min, rule.max, rule.maxChars, QRect(152, top + 12 + k * 16, 44, 12));
        }
    }
    frame(*this, du, 1998, QStringLiteral("Units"), QRect(208, 4, 144, 46), kNavy);
    m_decimal = radio(*this, du, kDecimalUnits, QStringLiteral("kB and kb/s (1,000-based)"), QRect(214, 16, 134, 10), kBrown);
    m_binary = radio(*this, du, kBinaryUnits, QStringLiteral("KiB and Kib/s (1,024-based)"), QRect(214, 32, 134, 10), kBrown);
    frame(*this, du, 1999, QStringLiteral("Counters"), QRect(208, 54, 144, 46), kNavy);
    m_scientific = radio(*this, du, kScientific, QStringLiteral("Scientific notation"), QRect(214, 66, 134, 10), kBrown);
    m_standard = radio(*this, du, kStandard, QStringLiteral("Standard notation"), QRect(214, 82, 134, 10), kBrown);
    // Qt makes radio buttons with the same parent exclusive among themselves, so without two
    // groups choosing a notation would clear the unit choice.
    for (auto [a, b] : {std::pair{m_decimal, m_binary}, std::pair{m_scientific, m_standard}}) {
        auto* group = new QButtonGroup(this);
        group->addButton(a);
        group->addButton(b);
    }
    label(*this, du, 1899, QStringLiteral("Periods apply at the next refresh."), QRect(210, 106, 142, 8), kBrown);
    label(*this, du, 1900, QStringLiteral("Buffer sizes apply to new connections."), QRect(210, 116, 142, 8), kBrown);
    label(*this, du, 1901, QStringLiteral("Units and notation apply at the next display."), QRect(210, 126, 142, 8), kBrown);
    auto* ok = addButton(*this, du, controls::kIdOk, "OK", 246, 150, 50, 14);
    ok->setDefault(true);
    auto* cancel = addButton(*this, du, controls::kIdCancel, "Cancel", 302, 150, 50, 14);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Has to follow the creation of the controls, since it fills the fields, ticks the radio
    // buttons and looks up Cancel by its id.
    OnInitDialog();
}

void CConfigDisplay::OnInitDialog() {
    // This runs during construction, when C++ calls this class's LoadFields even if a derived
    // class overrides it.
    LoadFields();
    (g_BinaryUnits != 0 ? m_binary : m_decimal)->setChecked(true);
    (g_ScientificDisplay != 0 ? m_scientific : m_standard)->setChecked(true);
    controls::findCtrl<QPushButton>(this, controls::kIdCancel)->setFocus(Qt::OtherFocusReason);
}

void CConfigDisplay::LoadFields() {
    // The order must be that of kDisplayFieldRules and of the indexes OnOK passes to value(); a
    // swap would show and store one setting as another.
    const std::int32_t values[6] = {m_Block.statsRefreshSeconds, m_Block.averagingWindowSeconds, m_Block.tcpEchoWaitMs,
                                    m_Block.udpEchoWaitMs,       m_Block.socketReceiveBuffer,    m_Block.socketSendBuffer};
    for (int i = 0; i < 6; ++i) field(i)->setText(QString::number(values[i]));
}

// Meant for texts that firstInvalidDisplayField has accepted: the largest allowed value,
// 6,553,500, fits the 32-bit result easily.
std::int32_t CConfigDisplay::value(int index) const {
    return static_cast<std::int32_t>(leadingInteger(field(index)->text().trimmed()));
}

void CConfigDisplay::OnOK() {
    std::array<QString, 6> texts;
    for (int i = 0; i < 6; ++i) texts[static_cast<std::size_t>(i)] = field(i)->text();
    // Only the first bad field is reported, with the message of its own rule. The dialog stays
    // open and nothing has been stored yet.
    if (const int bad = firstInvalidDisplayField(texts); bad >= 0) {
        refuseField(*field(bad), MessageText(kDisplayFieldRules[static_cast<std::size_t>(bad)].message));
        return;
    }
    const std::int32_t receiveBuffer = value(4);
    const std::int32_t sendBuffer = value(5);
    // The notice appears only if a buffer size really changed while the receiver runs, as new
    // sizes apply to new connections. Both values are already stored when it is shown.
    if (receiveBuffer != m_Block.socketReceiveBuffer || sendBuffer != m_Block.socketSendBuffer) {
        m_Block.socketReceiveBuffer = receiveBuffer;
        m_Block.socketSendBuffer = sendBuffer;
        // An empty std::function tests as false, so the state of the receiver page is used unless
        // the caller supplied its own check.
        if (m_receiverRunning ? m_receiverRunning() : receiverPageRunning())
            showBox(MessageText(226), MessageIcon::Information);
    }
    // All four are read first and then stored together if at least one of them differs from the
    // block.
    const std::int32_t periods[4] = {value(0), value(1), value(2), value(3)};
    if (periods[0] != m_Block.statsRefreshSeconds || periods[1] != m_Block.averagingWindowSeconds ||
        periods[2] != m_Block.tcpEchoWaitMs || periods[3] != m_Block.udpEchoWaitMs) {
        m_Block.statsRefreshSeconds = periods[0];
        m_Block.averagingWindowSeconds = periods[1];
        m_Block.tcpEchoWaitMs = periods[2];
        m_Block.udpEchoWaitMs = periods[3];
    }
    // Unlike the numbers, unit and notation are written at each OK, whether or not they changed.
    storeUsedUnit(m_binary->isChecked());
    storeScientificDisplay(m_scientific->isChecked());
    accept();
}
