/*
 * Edits the traffic generator settings of one connection in a modal dialog. The constructor builds
 * the controls, connects them and then loads m_Params, a working copy of the record's generator
 * block. Handlers write each change into that copy, let the Enable and Apply methods grey out the
 * fields that no longer count, and finish in UpdateOkButton, which applies the rules as a whole.
 * The two throughput limits differ: they are taken over when their edit loses focus or OK is
 * pressed. onOk checks the file if one is to be sent and copies m_Params back to the record in one
 * step, so Cancel leaves the record's settings as they were.
 */
#include "pages/CParameterUnitary.h"

#include <sys/stat.h>

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <string>

#include "common/TextHelpers.h"
#include "controls/MyEdit.h"
#include "controls/SxGroupBox.h"
#include "core/Formatting.h"
#include "core/FlowmillApp.h"
#include "core/Help.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include "pages/CSaisieLoiSecondEd.h"
#include "pages/DialogParts.h"
#include "pages/LawDescription.h"
#include "pages/LawEditorCall.h"
#include "pages/PageHooks.h"
#include "pages/UnitaryRule.h"
#include "platform/Caps.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"
#include "widgets/InvalidFieldRegistry.h"

using controls::ctrlId;
using controls::findCtrl;
using controls::setCtrlId;

// Cleared by the constructor and set by the Cancel handler. The focus-out check of the delay
// fields reads it, so that a field losing focus after Cancel raises no message.
bool g_bUnitaryDialogCancelled = false;

namespace {

constexpr const char* kMsg165 = "The file '%1' does not exist.";
constexpr const char* kMsg166 = "The file '%1' is empty. Select another file.";
// The wording depends on the lower bound of 8 that kbpsFocusLost passes; change both together.
constexpr const char* kMsg167 = "The mean throughput should be bigger than 7 KB/s.";
constexpr const char* kMsg168 = "Packets number is incorrect. You should enter digits only. Please, correct or cancel.";
constexpr const char* kMsg169 = "Inter packet delay is incorrect. You should enter digits only. Please, correct or cancel.";
constexpr const char* kMsg198 = "The mean throughput shall be at least equal to 1 Pkt/s.";

// Control ids.
enum : int {
    kTypeLaw = 15322, kTypeGenerator = 15332, kTypeFile = 15342,
    kVolumeCombo = 15482, kVolumeEdit = 3, kDescription = 15752,
    kPackets = 15392, kPacketsLabel = 15862,
    kContentRadio0 = 15352,  // 15352, 15362, 15372, 15382
    kFile = 15772, kBrowse = 4, kLoop = 1839, kIdle = 1841, kLoopLabel = 1838, kIdleLabel = 1840,
    kSizeRadio0 = 15492,     // 15492..15522
    kDelayRadio0 = 15632,    // 15632..15662, then 1842
    kDelayLawRadio = 1842, kDelayCombo = 1844, kDelayEdit = 1845,
    kRttYes = 15612, kRttNo = 15622,
    kDscp = 1761, kDscpLabel = 1907, kDscpFrame = 1762,
    kKbpsOn = 1763, kAdjustDelay = 1764, kAdjustSize = 1765, kKbps = 1766,
    kPpsOn = 1767, kPps = 1770,
    kTtl = 1847, kTtlFrame = 1846, kTtlLabel = 1848,
    kHelp = 5,
    kStep1Frame = 15882, kStep2Frame = 15812, kStep3Frame = 15852,
    kLawFrame = 15792, kFileFrame = 15802, kContentFrame = 15822, kSizeFrame = 15832,
    kDelayFrame = 15842, kKbpsFrame = 15843, kPpsFrame = 15844, kRttFrame = 15872,
    kGeneratorFrame = 15782,
};

// Edit ids by generator field: fixed, min, max, value-1, value-2, ramp min, ramp max, step.
struct FieldIds {
    int fixed, min, max, v1, v2, rmin, rmax, step;
};
// Values follow the struct's member order, not numeric order: the second edit of a min/max or
// v1/v2 pair has an id 40 above the first, as with 15412 and 15452.
constexpr FieldIds kContentIds{15402, 15412, 15452, 15422, 15462, 15432, 15442, 15472};
constexpr FieldIds kSizeIds{15532, 15542, 15582, 15552, 15592, 15562, 15572, 15602};
constexpr FieldIds kDelayIds{15672, 15682, 15722, 15692, 15732, 15702, 15712, 15742};

// The index must be 0 to 7 and its order must match idOf and modeUses, because one index ties an
// edit, its stored value and its mode together. The pointer leads into v, so writing through it
// changes the caller's object.
int* fieldOf(ValueGenerator& v, int index) {
    int* const f[] = {&v.fixed, &v.randomMin, &v.randomMax, &v.value1, &v.value2, &v.rampMin, &v.rampMax, &v.rampStep};
    return f[index];
}
int idOf(const FieldIds& ids, int index) {
    const int f[] = {ids.fixed, ids.min, ids.max, ids.v1, ids.v2, ids.rmin, ids.rmax, ids.step};
    return f[index];
}
// The value fields each mode enables (indexes into the lists above).
bool modeUses(int mode, int index) {
    switch (mode) {
    case 0: return index == 0;
    case 1: return index == 1 || index == 2;
    case 2: return index == 3 || index == 4;
    // Indexes 5, 6 and 7: ramp minimum, ramp maximum and step.
    case 3: return index >= 5;
    // Also taken by delay mode 4, which uses a law and therefore enables no value field.
    default: return false;
    }
}

// Empty text passes, since all_of is true for an empty range. Callers that care about a missing
// number rely on the -1 stored for it. Signs, spaces and digits outside ASCII fail.
bool digitsOnlyText(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// The mask keeps the low byte, so 5 gives "05" and the -1 of an empty field gives "FF".
QString hex2(int value) { return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }

void box(const QString& text, MessageIcon icon) { DeliverMessage(MessageRoute::Box, text.toStdString(), icon, true); }

}  // namespace

// The order matters: controls must exist before they are connected, and loading comes after both.
// The address family is applied last, so that it can overrule the state loading gave to the DSCP
// and TTL fields.
CParameterUnitary::CParameterUnitary(int cnx, bool isSender, QWidget* parent, ContextBlock& block)
    : QDialog(parent), m_Cnx(cnx), m_Params(), m_bSender(isSender), m_Block(block) {
    g_bUnitaryDialogCancelled = false;
    setObjectName(QStringLiteral("139"));
    setModal(true);
    setFont(controls::designFont(QStringLiteral("Arial"), 8));
    build();
    connectHandlers();
    // Loading sets many texts and fires the connected handlers, each of which asks for an OK
    // update. The flag makes UpdateOkButton return at once until all fields are consistent; one
    // real update follows.
    m_loading = true;
    LoadFromRecord();
    m_loading = false;
    UpdateOkButton();
    if (record().isIPv6 == 1) {
        // With IPv6 the DSCP field is offered only if the platform reports that it can mark such
        // packets.
        EnableDscp(platform::Caps().dscpMarksIPv6);
        ApplyAddressFamily(true);
    } else {
        EnableDscp(true);
        ApplyAddressFamily(false);
    }
    setWindowTitle(QStringLiteral("%1 - Traffic Generator Parameters for the %2 Mode (connection #%3)")
                       .arg(QString::fromUtf8(g_ProductCaption), m_bSender ? QStringLiteral("Unitary") : QStringLiteral("Generator"))
                       .arg(m_Cnx + 1, 2, 10, QLatin1Char('0')));
}

// Returns the live entry in the block, not a copy, so a write through it takes effect at once.
// onOk is the one place here that writes. m_Cnx must be a valid row of the chosen array.
ConnectionConfig& CParameterUnitary::record() const {
    return m_bSender ? m_Block.sender[m_Cnx] : m_Block.receiver[m_Cnx];
}

TrafficProtocol CParameterUnitary::protocol() const { return static_cast<TrafficProtocol>(record().protocol); }

// A receiver row set to ICMP gives false and keeps the ordinary layout.
bool CParameterUnitary::isIcmpSender() const { return m_bSender && protocol() == TrafficProtocol::Icmp; }

// Creates and places controls without values or ranges; LoadFromRecord supplies those. Positions
// are in dialog units, which du converts to pixels for the dialog's font.
void CParameterUnitary::build() {
    const controls::DialogUnits du(font());
    setFixedSize(du.x(470), du.y(380));
    auto frame = [&](int id, const char* caption, int l, int t, int w, int h) { return addFrame(*this, du, id, caption, l, t, w, h); };
    auto label = [&](int id, const char* text, int l, int t, int w, int h) { return addLabel(*this, du, id, text, l, t, w, h); };
    auto radio = [&](int id, const char* text, int l, int t, int w, int h) {
        auto* r = new QRadioButton(QString::fromUtf8(text), this);
        // All radio buttons share the dialog as parent, so Qt's automatic exclusion would allow a
        // single checked button across type, content, size, delay and RTT. With it off, a click
        // can also uncheck a checked button, which is why handlers set the state of every button
        // in their group.
        r->setAutoExclusive(false);
        setCtrlId(*r, id);
        du.place(*r, l, t, w, h);
        return r;
    };
    auto button = [&](int id, const char* text, int l, int t, int w, int h) { return addButton(*this, du, id, text, l, t, w, h); };
    auto edit = [&](int id, int l, int t, int w, bool hex, int maxLen) {
        auto* e = new CMyEdit(this);
        setCtrlId(*e, id);
        e->m_bSignalInvalid = 1;
        e->setMaxLength(maxLen);
        // Hex edits get their key filter here. The numeric ones receive filter and range in
        // LoadFromRecord, because the size maximum depends on the protocol.
        if (hex) {
            e->m_bFilterKeys = 1;
            e->m_bHexField = 1;
        }
        du.place(*e, l, t, w, 12);
        // The dialog watches every edit for focus loss; eventFilter tells them apart by control
        // id.
        e->installEventFilter(this);
        return e;
    };
    auto combo = [&](int id, int l, int t, int w) {
        auto* c = new QComboBox(this);
        setCtrlId(*c, id);
        du.place(*c, l, t, w, 14);
        return c;
    };

    // Step 1.
    frame(kStep1Frame, "Step1: Select the traffic generator type", 4, 2, 462, 146);
    radio(kTypeLaw, "Mathematical Law", 10, 18, 80, 10);
    radio(kTypeGenerator, "Packets Generator", 10, 70, 80, 10);
    radio(kTypeFile, "File to send", 10, 126, 80, 10);
    frame(kLawFrame, "Data Volume Law", 94, 10, 180, 28);
    combo(kVolumeCombo, 100, 20, 110);
    button(kVolumeEdit, "Edit ...", 214, 20, 54, 14);
    auto* desc = label(kDescription, "", 280, 12, 180, 24);
    desc->setWordWrap(true);
    frame(kGeneratorFrame, "Packets Generator Parameters", 94, 40, 368, 74);
    label(kPacketsLabel, "Packets number (0 = no end)", 100, 50, 90, 18)->setWordWrap(true);
    // Eight characters match the upper limit of 99,999,999.
    edit(kPackets, 100, 72, 40, false, 8);
    // The four content rows end clear of their frame's bottom line.
    frame(kContentFrame, "Packet Contents (00 to FF hexa byte)", 196, 48, 262, 64);
    frame(kFileFrame, "File to send", 94, 116, 368, 30);
    edit(kFile, 100, 128, 190, false, 259);
    button(kBrowse, "Browse", 294, 127, 40, 14);
    label(kLoopLabel, "Loops", 338, 129, 22, 10);
    edit(kLoop, 360, 128, 16, false, 2);
    label(kIdleLabel, "Idle (s)", 380, 129, 26, 10);
    edit(kIdle, 408, 128, 16, false, 2);

    // Step 2.
    const int s2 = 50;
    frame(kStep2Frame, "Step2: Specify data size and packets parameters", 4, 100 + s2, 462, 150);
    frame(kSizeFrame, "Data Size (1 to 65507 bytes)", 10, 110 + s2, 220, 74);
    frame(kDelayFrame, "Inter Packet Delay (0 to 9,999 ms)", 236, 110 + s2, 224, 98);
    frame(kRttFrame, "RTT and jitter measurement", 10, 186 + s2, 220, 22);
    radio(kRttYes, "Yes", 20, 195 + s2, 40, 10);
    radio(kRttNo, "No", 70, 195 + s2, 40, 10);
    frame(kDscpFrame, "DSCP", 10, 210 + s2, 110, 36);
    label(kDscpLabel, "Value", 16, 224 + s2, 30, 10);
    edit(kDscp, 50, 222 + s2, 20, true, 2);
    frame(kTtlFrame, "TTL", 124, 210 + s2, 106, 36);
    label(kTtlLabel, "Value", 130, 224 + s2, 30, 10);
    edit(kTtl, 164, 222 + s2, 20, true, 2);

    static const char* const kModes[] = {"Fixed", "Randomized", "Alternated", "Increasing / Decreasing"};
    // Value fields of a generator laid out by mode: one row per mode.
    auto generatorRows = [&](int radio0, const FieldIds& ids, int l, int t, bool hex, int maxLen, int w, int step = 14) {
        // Mode radio ids are 10 apart, and both the click handlers and the Enable methods compute
        // them the same way: content mode 2 is 15352 + 20 = 15372.
        for (int m = 0; m < 4; ++m) radio(radio0 + 10 * m, kModes[m], l, t + step * m, 100, 10);
        for (int i = 0; i < 8; ++i) {
            // Maps a field index to its mode's row and a column in it: 0 is alone in row 0, 1 and
            // 2 share row 1, 3 and 4 row 2, and 5 to 7 row 3. Index 4 gives column (4 - 1) % 2 =
            // 1, index 7 gives column 2.
            const int row = i == 0 ? 0 : i <= 2 ? 1 : i <= 4 ? 2 : 3;
            const int col = i == 0 ? 0 : i <= 4 ? (i - 1) % 2 : i - 5;
            edit(idOf(ids, i), l + 104 + col * (w + 4), t + step * row, w, hex, maxLen);
        }
    };
    // With a step of 13 the last content edit starts at 57 + 39 = 96 and ends at 108, above the
    // frame's bottom at 112.
    generatorRows(kContentRadio0, kContentIds, 200, 57, true, 2, 16, 13);
    generatorRows(kSizeRadio0, kSizeIds, 16, 120 + s2, false, 5, 30);
    generatorRows(kDelayRadio0, kDelayIds, 242, 120 + s2, false, 4, 30);
    // The fifth delay mode. Its id does not follow the spacing of 10, so it is handled separately
    // wherever the delay radios are looped over.
    radio(kDelayLawRadio, "Mathematical\nLaw", 242, 176 + s2, 60, 20);
    combo(kDelayCombo, 326, 178 + s2, 80);
    button(kDelayEdit, "Edit...", 410, 178 + s2, 44, 14);

    // Step 3.
    frame(kStep3Frame, "Step 3 (Optional): Enable a throughput limit", 4, 302, 462, 56);
    frame(kKbpsFrame, "Mean Throughput (8 to 999,999 kb/s)", 10, 312, 250, 42);
    auto* kbpsOn = new QCheckBox(QStringLiteral("Use value"), this);
    setCtrlId(*kbpsOn, kKbpsOn);
    du.place(*kbpsOn, 16, 324, 50, 10);
    edit(kKbps, 70, 322, 40, false, 6);
    radio(kAdjustDelay, "Delay adjusted", 120, 322, 70, 10);
    radio(kAdjustSize, "Data size adjusted", 120, 338, 80, 10);
    frame(kPpsFrame, "Mean Packet Rate (1 to 99,999 Pkt/s)", 264, 312, 196, 42);
    auto* ppsOn = new QCheckBox(QStringLiteral("Use value (except for TCP connection)"), this);
    setCtrlId(*ppsOn, kPpsOn);
    du.place(*ppsOn, 270, 324, 150, 10);
    edit(kPps, 270, 338, 40, false, 5);

    m_ok = button(controls::kIdOk, "OK", 300, 362, 50, 14);
    m_ok->setDefault(true);
    // A field's own range check enables OK once no field is out of range; the block's rules
    // may still refuse it.
    m_ok->installEventFilter(this);
    button(controls::kIdCancel, "Cancel", 356, 362, 50, 14);
    button(kHelp, "Help", 412, 362, 50, 14);

    // Caption colours: navy steps, green inner frames, brown generator types.
    for (int id : {kStep1Frame, kStep2Frame, kStep3Frame, kRttFrame})
        ctrl<CSxGroupBox>(id)->SetTextColors(controls::kNavy, 0, false);
    for (int id : {kLawFrame, kGeneratorFrame, kTtlFrame, kDscpFrame, kDelayFrame, kFileFrame, kContentFrame, kSizeFrame,
                   kKbpsFrame, kPpsFrame})
        ctrl<CSxGroupBox>(id)->SetTextColors(controls::rgb(0, 144, 0), 0, false);
    for (int id : {kTypeLaw, kTypeGenerator, kTypeFile, kPacketsLabel}) setTextColour(*ctrl<QWidget>(id), controls::rgb(128, 64, 64));
    setTextColour(*ctrl<QWidget>(kDescription), controls::kNavy);
}

template <class T>
T* CParameterUnitary::ctrl(int id) const {
    return findCtrl<T>(this, id);
}

// Runs before the record is loaded, so texts set during loading pass through the same handlers as
// typed ones. A handler stores its value first and updates controls afterwards, because those
// updates read m_Params.
void CParameterUnitary::connectHandlers() {
    auto clicked = [this](int id, auto fn) {
        connect(ctrl<QAbstractButton>(id), &QAbstractButton::clicked, this, fn);
    };
    clicked(kTypeLaw, [this] { setType(0); });
    clicked(kTypeGenerator, [this] { setType(1); });
    clicked(kTypeFile, [this] { setType(2); });
    struct Gen {
        int radio0;
        const FieldIds* ids;
        // A pointer to member, resolved against m_Params each time a handler runs, lets one set of
        // lambdas serve content, size and delay.
        ValueGenerator GeneratorParameters::*field;
        int kind;  // 0 content (hex), 1 size, 2 delay
    };
    const Gen gens[] = {{kContentRadio0, &kContentIds, &GeneratorParameters::content, 0},
                        {kSizeRadio0, &kSizeIds, &GeneratorParameters::size, 1},
                        {kDelayRadio0, &kDelayIds, &GeneratorParameters::delay, 2}};
    // The lambdas capture g by value, as this array is gone by the time a button is clicked.
    for (const Gen& g : gens) {
        for (int m = 0; m < 4; ++m)
            clicked(g.radio0 + 10 * m, [this, g, m] {
                (m_Params.*g.field).mode = m;
                // The new mode is already stored at this point; the Enable method reads it to
                // check the right radio and open that mode's fields.
                if (g.kind == 0) EnableContent(true);
                else if (g.kind == 1) EnableSize(true);
                else EnableDelay(true);
                UpdateOkButton();
            });
        for (int i = 0; i < 8; ++i) {
            auto* e = ctrl<CMyEdit>(idOf(*g.ids, i));
            connect(e, &QLineEdit::textChanged, this, [this, g, i](const QString& text) {
                int* value = fieldOf(m_Params.*g.field, i);
                // Empty text is stored as -1, and so is a delay holding anything but digits. A
                // size is clamped to -1..1,000,000 before it is narrowed, so 70000 stays 70000
                // instead of being cut to the protocol's maximum.
                if (text.isEmpty()) *value = -1;
                else if (g.kind == 0) *value = ParseHexByte(text.toStdString());
                else if (g.kind == 1) *value = static_cast<int>(std::clamp<std::int64_t>(leadingInteger(text), -1, 1'000'000));
                else *value = digitsOnlyText(text) ? text.toInt() : -1;
                UpdateOkButton();
            });
        }
    }
    clicked(kDelayLawRadio, [this] {
        m_Params.delay.mode = 4;
        EnableDelay(true);
        UpdateOkButton();
    });
    connect(ctrl<CMyEdit>(kPackets), &QLineEdit::textChanged, this, [this](const QString& text) {
        // Text with a non-digit keeps the last number. digitsOnly() reads the edit itself, so that
        // old number cannot enable OK while the packet count is in use.
        if (text.isEmpty()) m_Params.packetsNumber = -1;
        else if (digitsOnlyText(text)) m_Params.packetsNumber = text.toInt();
        UpdateOkButton();
    });
    connect(ctrl<CMyEdit>(kFile), &QLineEdit::textChanged, this, [this](const QString& text) {
        const std::string path = text.toStdString();
        // Clearing the whole buffer and copying at most its size minus one leaves a terminating
        // zero. The limit counts UTF-8 bytes, so a longer path is cut there.
        std::memset(m_Params.fileToSend, 0, sizeof m_Params.fileToSend);
        std::memcpy(m_Params.fileToSend, path.data(), std::min(path.size(), sizeof m_Params.fileToSend - 1));
        UpdateOkButton();
    });
    clicked(kBrowse, [this] { browse(); });
    connect(ctrl<QComboBox>(kVolumeCombo), &QComboBox::activated, this, [this](int) {
        // Stored before the description is rewritten, because rewriteDescription touches the label
        // only for the index held in m_Params.volumeLaw.
        m_Params.volumeLaw = selectedLaw(*ctrl<QComboBox>(kVolumeCombo));
        rewriteDescription(m_Params.volumeLaw);
        UpdateOkButton();
    });
    connect(ctrl<QComboBox>(kDelayCombo), &QComboBox::activated, this, [this](int) {
        m_Params.delayLaw = selectedLaw(*ctrl<QComboBox>(kDelayCombo));
        UpdateOkButton();
    });
    clicked(kVolumeEdit, [this] { editLaws(LawListKind::Volumes); });
    clicked(kDelayEdit, [this] { editLaws(LawListKind::Delays); });
    clicked(kRttYes, [this] { setRtt(true); });
    clicked(kRttNo, [this] { setRtt(false); });
    // The member pointer is copied by an init-capture, so each handler keeps its own field after
    // the loop moves on.
    for (const auto& [id, field] : {std::pair{kDscp, &GeneratorParameters::dscp}, std::pair{kTtl, &GeneratorParameters::ttl}})
        connect(ctrl<CMyEdit>(id), &QLineEdit::textChanged, this, [this, field = field](const QString& text) {
            // An emptied field is -1; "3F" is 63.
            m_Params.*field = text.isEmpty() ? -1 : ParseHexByte(text.toStdString());
            UpdateOkButton();
        });
    connect(ctrl<CMyEdit>(kLoop), &QLineEdit::textChanged, this, [this](const QString& text) {
        const std::int64_t v = leadingInteger(text);
        m_Params.loopCount = v < 1 ? 1 : static_cast<int>(std::min<std::int64_t>(v, 99));
        // Setting the text calls this handler again, this time with 1, which ends the chain. Empty
        // text is left alone so the user can clear the field and type; the count is 1 meanwhile.
        if (v < 1 && !text.isEmpty()) ctrl<CMyEdit>(kLoop)->setText(QStringLiteral("1"));
        UpdateOkButton();
    });
    connect(ctrl<CMyEdit>(kIdle), &QLineEdit::textChanged, this, [this](const QString& text) {
        const std::int64_t v = leadingInteger(text);
        m_Params.loopIdleSeconds = static_cast<int>(std::clamp<std::int64_t>(v, 0, 99));
        // Replaces a negative value or another spelling of zero, such as "00", with "0". The
        // comparison with "0" stops the nested call from setting the text again.
        if (!text.isEmpty() && (v < 0 || (v == 0 && text != QStringLiteral("0"))))
            ctrl<CMyEdit>(kIdle)->setText(QStringLiteral("0"));
        UpdateOkButton();
    });
    clicked(kKbpsOn, [this] {
        // Flips the stored flag instead of reading the box, then sets both boxes from the flags.
        // Turning one limit on turns the other off; both may be off.
        m_Params.limitKbpsOn = m_Params.limitKbpsOn ? 0 : 1;
        if (m_Params.limitKbpsOn) m_Params.limitPpsOn = 0;
        ctrl<QCheckBox>(kKbpsOn)->setChecked(m_Params.limitKbpsOn);
        ctrl<QCheckBox>(kPpsOn)->setChecked(m_Params.limitPpsOn);
        ApplyThroughputMode();
        UpdateOkButton();
    });
    // Mirror image of the kb/s switch: turning this limit on clears the other one.
    clicked(kPpsOn, [this] {
        m_Params.limitPpsOn = m_Params.limitPpsOn ? 0 : 1;
        if (m_Params.limitPpsOn) m_Params.limitKbpsOn = 0;
        ctrl<QCheckBox>(kKbpsOn)->setChecked(m_Params.limitKbpsOn);
        ctrl<QCheckBox>(kPpsOn)->setChecked(m_Params.limitPpsOn);
        ApplyPacketRateMode();
        UpdateOkButton();
    });
    for (int id : {kAdjustDelay, kAdjustSize})
        clicked(id, [this, id] {
            // One flag drives two radios. Changing it swaps which of the size and delay groups can
            // be edited.
            m_Params.adjustDelay = id == kAdjustDelay ? 1 : 0;
            ctrl<QRadioButton>(kAdjustDelay)->setChecked(m_Params.adjustDelay);
            ctrl<QRadioButton>(kAdjustSize)->setChecked(!m_Params.adjustDelay);
            ApplyThroughputMode();
            UpdateOkButton();
        });
    clicked(controls::kIdOk, [this] { onOk(); });
    clicked(controls::kIdCancel, [this] {
        // Set before reject(), so that focus events caused by closing already see it.
        g_bUnitaryDialogCancelled = true;
        reject();
    });
    clicked(kHelp, [] { ShowHelpPage("HELP-UNITARYPARAM"); });
}

// Handles two things: OK being enabled by someone other than UpdateOkButton, and edits losing
// focus. It runs before the watched widget sees the event, and the base result is returned so that
// the widget still handles it.
bool CParameterUnitary::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ok && event->type() == QEvent::EnabledChange) {
        // When OK is switched on, the full rule runs at once and may switch it off again. The flag
        // stops the setEnabled call inside that rule from starting another round, and nothing
        // happens while the record is loading.
        if (m_ok->isEnabled() && !m_loading && !m_bOkRuleRunning) {
            m_bOkRuleRunning = true;
            UpdateOkButton();
            m_bOkRuleRunning = false;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusOut) {
        auto* e = qobject_cast<CMyEdit*>(watched);
        // Watched objects that are not edits get id 0, which matches none of the ids tested below.
        const int id = e ? ctrlId(e) : 0;
        for (int i = 0; e && i < 8; ++i)
            if (id == idOf(kContentIds, i)) {
                // An emptied byte shows "FF", which then reads as 0xFF.
                e->setText(hex2(*fieldOf(m_Params.content, i)));
                UpdateOkButton();
            } else if (id == idOf(kSizeIds, i)) {
                // Deferred to the next event loop pass, because the edit's own focus-out handling,
                // with its range check, has yet to run.
                QTimer::singleShot(0, this, [this] { UpdateOkButton(); });
            } else if (id == idOf(kDelayIds, i)) {
                if (!digitsOnlyText(e->text()) && !g_bUnitaryDialogCancelled) {
                    box(QString::fromUtf8(kMsg169), MessageIcon::Error);
                    // Focus cannot be moved reliably while it is still being lost, so the edit
                    // asks for it back afterwards. With e as context, the call is dropped if the
                    // edit is destroyed first.
                    QTimer::singleShot(0, e, [e] { e->setFocus(); });
                }
                QTimer::singleShot(0, this, [this] { UpdateOkButton(); });
            }
        if (id == kPackets && !digitsOnlyText(e->text())) {
            box(QString::fromUtf8(kMsg168), MessageIcon::Error);
            QTimer::singleShot(0, e, [e] { e->setFocus(); });
        } else if (id == kFile) {
            e->setCursorPosition(e->text().size());
        } else if (id == kKbps) {
            kbpsFocusLost();
        } else if (id == kPps) {
            ppsFocusLost();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CParameterUnitary::kbpsFocusLost() {
    // A limit that is switched off is not checked, so leftover text in its edit raises no message.
    if (m_Params.limitKbpsOn) takeLimit(kKbps, 8, 999'999, kMsg167, m_Params.limitKbps);
}

void CParameterUnitary::ppsFocusLost() {
    if (m_Params.limitPpsOn) takeLimit(kPps, 1, 99'999, kMsg198, m_Params.limitPps);
}

// Takes a limit over as a finished number rather than per keystroke; otherwise the first digit of
// 500 would be refused as below 8. A value above high is stored as high. One below low, such as 5
// for kb/s, brings up the message, is replaced by low in both store and edit, and is selected for
// retyping.
void CParameterUnitary::takeLimit(int id, int low, int high, const char* message, std::int32_t& limit) {
    auto* e = ctrl<CMyEdit>(id);
    const std::int64_t v = leadingInteger(e->text());
    if (v >= low) {
        limit = static_cast<int>(std::min<std::int64_t>(v, high));
    } else {
        box(QString::fromUtf8(message), MessageIcon::Error);
        limit = low;
        e->setText(QString::number(low));
        e->selectAll();
        QTimer::singleShot(0, e, [e] { e->setFocus(); });
    }
    UpdateOkButton();
}

// Looks at the texts rather than m_Params and covers just the fields in force: the packet count
// for type 1 or an ICMP sender, and the edits of the current delay mode. Delay mode 4 takes its
// values from a law and is skipped.
bool CParameterUnitary::digitsOnly() const {
    if (m_Params.type == 1 || isIcmpSender())
        if (!digitsOnlyText(ctrl<CMyEdit>(kPackets)->text())) return false;
    if (m_Params.delay.mode >= 0 && m_Params.delay.mode <= 3)
        for (int i = 0; i < 8; ++i)
            if (modeUses(m_Params.delay.mode, i) && !digitsOnlyText(ctrl<CMyEdit>(idOf(kDelayIds, i))->text())) return false;
    return true;
}

// The one place here that sets the OK state. It needs unitaryOk to accept the working copy and no
// field of this dialog to be listed as invalid. Call it after every change to m_Params.
void CParameterUnitary::UpdateOkButton() {
    if (m_loading || !m_ok) return;
    // DSCP has six bits, so 3F is the highest value; 40 turns the text red. The field is repainted
    // only when that state changes.
    const bool dscpBad = m_Params.dscp > 0x3F;
    auto* dscp = ctrl<CMyEdit>(kDscp);
    if (dscpBad != static_cast<bool>(dscp->m_bRedText)) {
        dscp->m_bRedText = dscpBad ? 1 : 0;
        dscp->update();
    }
    const bool ok = unitaryOk(m_Params, protocol(), m_bSender, digitsOnly()) && InvalidFieldTable.count(this) == 0;
    m_ok->setEnabled(ok);
}

// Fills the working copy and then the controls. The later steps overrule the earlier ones: general
// enabling first, then the limits, then TCP, then ICMP, so keep this order.
void CParameterUnitary::LoadFromRecord() {
    m_Params = record().generator;
    ctrl<CSxGroupBox>(kKbpsFrame)->SetText(g_BinaryUnits ? QStringLiteral("Mean Throughput (8 to 999,999 Kib/s)")
                                                         : QStringLiteral("Mean Throughput (8 to 999,999 kb/s)"), true);
    auto setup = [this](int id, int min, int max, const QString& text) {
        auto* e = ctrl<CMyEdit>(id);
        // Hex edits keep the settings build gave them and ignore min and max here.
        if (!e->m_bHexField) {
            e->m_bIntegerField = 1;
            e->m_bFilterKeys = 1;
            e->m_fMin = static_cast<float>(min);
            e->m_fMax = static_cast<float>(max);
            e->m_nMaxInt = max;
        }
        // The range is in place before the text arrives. The text then returns through the
        // textChanged handler into m_Params, so a content byte of -1, shown as FF, is held as 255
        // from here on.
        e->setText(text);
    };
    const int maxSize = unitaryMaxSize(protocol());
    for (int i = 0; i < 8; ++i) {
        setup(idOf(kContentIds, i), 0, 255, hex2(*fieldOf(m_Params.content, i)));
        setup(idOf(kSizeIds, i), 1, maxSize, QString::number(*fieldOf(m_Params.size, i)));
        setup(idOf(kDelayIds, i), 0, 9'999, QString::number(*fieldOf(m_Params.delay, i)));
    }
    GeneratorParameters& p = m_Params;
    setup(kPackets, 0, 99'999'999, QString::number(p.packetsNumber));
    setup(kLoop, 1, 99, QString::number(p.loopCount));
    setup(kIdle, 0, 99, QString::number(p.loopIdleSeconds));
    setup(kKbps, 8, 999'999, QString::number(p.limitKbps));
    setup(kPps, 1, 99'999, QString::number(p.limitPps));
    setup(kDscp, 0, 0x3F, hex2(p.dscp));
    setup(kTtl, 0, 0xFF, hex2(p.ttl));
    auto* file = ctrl<CMyEdit>(kFile);
    // strnlen bounds the read, so a buffer filled to its last byte without a terminator is not
    // overrun.
    file->setText(QString::fromUtf8(p.fileToSend, static_cast<int>(strnlen(p.fileToSend, sizeof p.fileToSend))));
    file->setCursorPosition(file->text().size());
    // Any type other than 1 or 2 is treated as 0, the law.
    setType(p.type == 1 || p.type == 2 ? p.type : 0);
    EnableSize(true);
    EnableDelay(true);
    setRtt(p.rttOption == 1);
    ctrl<QRadioButton>(kAdjustDelay)->setChecked(p.adjustDelay);
    ctrl<QRadioButton>(kAdjustSize)->setChecked(!p.adjustDelay);
    ctrl<QCheckBox>(kKbpsOn)->setChecked(p.limitKbpsOn);
    ctrl<QCheckBox>(kPpsOn)->setChecked(p.limitPpsOn);
    fillLawCombo(*ctrl<QComboBox>(kVolumeCombo), m_Block.volumeLaws, p.volumeLaw);
    fillLawCombo(*ctrl<QComboBox>(kDelayCombo), m_Block.delayLaws, p.delayLaw);
    // Covers each named volume law, not just the chosen one. The call after the loop brings the
    // label up to date even if the chosen entry is unnamed or the index is out of range.
    for (int i = 0; i < kLawCount; ++i)
        if (m_Block.volumeLaws.law[i].name[0] != '\0') rewriteDescription(i);
    rewriteDescription(p.volumeLaw);
    // Both calls are needed, and they do not clash: each acts when its own limit is on or when
    // both are off, and does nothing when the other limit is on.
    ApplyThroughputMode();
    ApplyPacketRateMode();
    // The packet rate limit does not apply to TCP, so its controls are switched off after the two
    // Apply calls. With the kb/s limit on and the delay adjusted, size stays open and delay is
    // locked.
    if (protocol() == TrafficProtocol::Tcp) {
        EnableSize(!p.limitKbpsOn || p.adjustDelay);
        EnableDelay(!p.limitKbpsOn || !p.adjustDelay);
        EnablePps(false);
        ctrl<QWidget>(kPpsOn)->setEnabled(false);
        ctrl<QWidget>(kPpsFrame)->setEnabled(false);
    }
    if (isIcmpSender()) SetIcmpMode();
}

// Sets all three radios, then opens the controls of the chosen type and closes those of the other
// two. The packet count belongs to type 1 and follows EnableContent.
void CParameterUnitary::setType(int type) {
    m_Params.type = type;
    ctrl<QRadioButton>(kTypeLaw)->setChecked(type == 0);
    ctrl<QRadioButton>(kTypeGenerator)->setChecked(type == 1);
    ctrl<QRadioButton>(kTypeFile)->setChecked(type == 2);
    EnableLaw(type == 0);
    EnableFile(type == 2);
    EnableContent(type == 1);
    UpdateOkButton();
}

void CParameterUnitary::setRtt(bool on) {
    m_Params.rttOption = on ? 1 : 0;
    ctrl<QRadioButton>(kRttYes)->setChecked(on);
    ctrl<QRadioButton>(kRttNo)->setChecked(!on);
    // Measuring RTT raises the smallest size from 1 to 15 bytes.
    const int low = on ? 15 : 1;
    // Stops before index 7, the ramp step, which is an increment and not a size, so its minimum
    // stays 1.
    for (int i = 0; i < 7; ++i) {
        auto* e = ctrl<CMyEdit>(idOf(kSizeIds, i));
        e->m_fMin = static_cast<float>(low);
        // Values already entered are judged against the new minimum: a size of 10 fits the range
        // until RTT is turned on.
        e->CheckRange(false);
    }
    const QString range = QStringLiteral("(%1 to %2 bytes)").arg(low).arg(unitaryMaxSize(protocol()));
    if (protocol() == TrafficProtocol::Udp) ctrl<CSxGroupBox>(kSizeFrame)->SetText(QStringLiteral("UDP Data Size ") + range, true);
    if (protocol() == TrafficProtocol::Tcp) ctrl<CSxGroupBox>(kSizeFrame)->SetText(QStringLiteral("TCP Data Size ") + range, true);
    UpdateOkButton();
}

void CParameterUnitary::EnableContent(bool on) {
    // Closes every value edit first, then reopens those of the current mode below, so fields of
    // the previous mode never stay open.
    for (int i = 0; i < 8; ++i) ctrl<CMyEdit>(idOf(kContentIds, i))->EnableEdit(false);
    for (int id : {kContentFrame, kGeneratorFrame, kPacketsLabel}) ctrl<QWidget>(id)->setEnabled(on);
    ctrl<CMyEdit>(kPackets)->EnableEdit(on);
    for (int m = 0; m < 4; ++m) {
        auto* r = ctrl<QRadioButton>(kContentRadio0 + 10 * m);
        r->setEnabled(on);
        // Set even when the group is off; size and delay leave their radios unchanged in that
        // case.
        r->setChecked(m == m_Params.content.mode);
    }
    if (on)
        for (int i = 0; i < 8; ++i)
            if (modeUses(m_Params.content.mode, i)) ctrl<CMyEdit>(idOf(kContentIds, i))->EnableEdit(true);
}

void CParameterUnitary::EnableSize(bool on) {
    for (int i = 0; i < 8; ++i) ctrl<CMyEdit>(idOf(kSizeIds, i))->EnableEdit(false);
    ctrl<QWidget>(kSizeFrame)->setEnabled(on);
    for (int m = 0; m < 4; ++m) {
        auto* r = ctrl<QRadioButton>(kSizeRadio0 + 10 * m);
        r->setEnabled(on);
        // Restores the whole group from the stored mode, which also undoes the unchecking caused
        // by a click on the radio already chosen.
        if (on) r->setChecked(m == m_Params.size.mode);
    }
    if (on)
        for (int i = 0; i < 8; ++i)
            if (modeUses(m_Params.size.mode, i)) ctrl<CMyEdit>(idOf(kSizeIds, i))->EnableEdit(true);
}

void CParameterUnitary::EnableDelay(bool on) {
    for (int i = 0; i < 8; ++i) ctrl<CMyEdit>(idOf(kDelayIds, i))->EnableEdit(false);
    ctrl<QWidget>(kDelayCombo)->setEnabled(false);
    ctrl<QWidget>(kDelayEdit)->setEnabled(false);
    ctrl<QWidget>(kDelayFrame)->setEnabled(on);
    // Five passes: four value modes and the law radio with its separate id.
    for (int m = 0; m < 5; ++m) {
        auto* r = ctrl<QRadioButton>(m < 4 ? kDelayRadio0 + 10 * m : kDelayLawRadio);
        r->setEnabled(on);
        if (on) r->setChecked(m == m_Params.delay.mode);
    }
    if (!on) return;
    // The law combo and its button are open in mode 4 alone; modeUses then yields no value edit
    // for that mode.
    if (m_Params.delay.mode == 4) {
        ctrl<QWidget>(kDelayCombo)->setEnabled(true);
        ctrl<QWidget>(kDelayEdit)->setEnabled(true);
    }
    for (int i = 0; i < 8; ++i)
        if (modeUses(m_Params.delay.mode, i)) ctrl<CMyEdit>(idOf(kDelayIds, i))->EnableEdit(true);
}

void CParameterUnitary::EnableFile(bool on) {
    for (int id : {kBrowse, kLoopLabel, kIdleLabel, kFileFrame}) ctrl<QWidget>(id)->setEnabled(on);
    for (int id : {kFile, kLoop, kIdle}) ctrl<CMyEdit>(id)->EnableEdit(on);
}

void CParameterUnitary::EnableLaw(bool on) {
    for (int id : {kVolumeEdit, kVolumeCombo, kLawFrame, kDescription}) ctrl<QWidget>(id)->setEnabled(on);
}

void CParameterUnitary::EnablePps(bool on) { ctrl<CMyEdit>(kPps)->EnableEdit(on); }

void CParameterUnitary::EnableKbpsOptions(bool on) {
    ctrl<QWidget>(kAdjustDelay)->setEnabled(on);
    ctrl<QWidget>(kAdjustSize)->setEnabled(on);
    ctrl<CMyEdit>(kKbps)->EnableEdit(on);
}

void CParameterUnitary::EnableDscp(bool on) {
    ctrl<CMyEdit>(kDscp)->EnableEdit(on);
    ctrl<QWidget>(kDscpLabel)->setEnabled(on);
    ctrl<QWidget>(kDscpFrame)->setEnabled(on);
    if (!on) ctrl<CSxGroupBox>(kDscpFrame)->SetText(QStringLiteral("DSCP (With IPv4 only)"), true);
}

void CParameterUnitary::ApplyAddressFamily(bool ipv6) {
    if (ipv6) ctrl<CSxGroupBox>(kTtlFrame)->SetText(QStringLiteral("Hop Limit"), true);
    // An SCTP sender cannot set the TTL, so the field, frame and label are locked whatever the
    // address family.
    if (m_bSender && protocol() == TrafficProtocol::Sctp) {
        ctrl<CMyEdit>(kTtl)->EnableEdit(false);
        ctrl<QWidget>(kTtlFrame)->setEnabled(false);
        ctrl<QWidget>(kTtlLabel)->setEnabled(false);
    }
}

// The quantity being adjusted follows from the limit, so its fields are locked: with the delay
// adjusted the user sets the size, and the reverse. If only the packet rate limit is on, nothing
// is changed here and ApplyPacketRateMode decides.
void CParameterUnitary::ApplyThroughputMode() {
    if (m_Params.limitKbpsOn) {
        EnableKbpsOptions(true);
        EnableSize(m_Params.adjustDelay);
        EnableDelay(!m_Params.adjustDelay);
        EnablePps(false);
    } else if (!m_Params.limitPpsOn) {
        EnableSize(true);
        EnableDelay(true);
        EnablePps(false);
        EnableKbpsOptions(false);
    }
}

void CParameterUnitary::ApplyPacketRateMode() {
    // For an ICMP sender the limit just opens or closes its own edit; the delay group holds the
    // reply timeout and must stay open.
    if (isIcmpSender()) {
        EnablePps(m_Params.limitPpsOn);
        return;
    }
    if (m_Params.limitPpsOn) {
        EnableSize(true);
        // The packet rate fixes the delay between packets, so the delay fields are locked while
        // the size stays free.
        EnableDelay(false);
        EnableKbpsOptions(false);
        EnablePps(true);
    } else if (!m_Params.limitKbpsOn) {
        EnableSize(true);
        EnableDelay(true);
        EnableKbpsOptions(false);
        EnablePps(false);
    }
}

// Turns the dialog into its ICMP echo form. It runs at the end of loading because it reopens size
// and delay whatever the limits did and closes the kb/s controls for good.
void CParameterUnitary::SetIcmpMode() {
    setType(1);
    for (int id : {kTypeLaw, kTypeFile, kRttYes, kRttNo, kRttFrame, kKbpsFrame, kAdjustDelay, kAdjustSize, kKbpsOn})
        ctrl<QWidget>(id)->setEnabled(false);
    ctrl<CMyEdit>(kKbps)->EnableEdit(false);
    EnableSize(true);
    EnableDelay(true);
    EnablePps(m_Params.limitPpsOn);
    ctrl<CSxGroupBox>(kSizeFrame)->SetText(QStringLiteral("ICMP Echo Request Data Size (1 to 65,535 bytes)"), true);
    ctrl<CSxGroupBox>(kStep1Frame)->SetText(QStringLiteral("Step1: Define ICMP Echo Request packet number and packet content"), true);
    ctrl<CSxGroupBox>(kStep2Frame)->SetText(QStringLiteral("Step2: Specify ICMP Echo Request Data size and packets parameters"), true);
    ctrl<CSxGroupBox>(kGeneratorFrame)->SetText(QStringLiteral("ICMP Echo Request Packets Generator Parameters"), true);
    ctrl<CSxGroupBox>(kContentFrame)->SetText(QStringLiteral("ICMP Echo Request Packet Contents (00 to FF hexa byte)"), true);
    ctrl<QRadioButton>(kTypeGenerator)->setText(QStringLiteral("Packets Generator"));
    // The delay group is reused for the reply timeout; the value still lives in m_Params.delay.
    ctrl<CSxGroupBox>(kDelayFrame)->SetText(QStringLiteral("ICMP Echo Reply Receiving Timeout"), true);
}

// Accepts any index. One outside the list, such as -1 for no selection, clears the label if it is
// the current choice. A valid one has its description rewritten, but the label changes only if
// that law is selected.
void CParameterUnitary::rewriteDescription(std::int32_t index) {
    if (index < 0 || index >= kLawCount) {
        if (index == m_Params.volumeLaw) ctrl<QLabel>(kDescription)->clear();
        return;
    }
    const std::string text = rewriteLawDescription(m_Block.volumeLaws.law[index], LawListKind::Volumes);
    if (index == m_Params.volumeLaw) ctrl<QLabel>(kDescription)->setText(QString::fromUtf8(text.c_str()));
}

void CParameterUnitary::editLaws(LawListKind kind) {
    const bool volumes = kind == LawListKind::Volumes;
    // A reference into the working copy, so a new choice reaches the record only through onOk.
    std::int32_t& own = volumes ? m_Params.volumeLaw : m_Params.delayLaw;
    LawEditorCall call;
    call.kind = kind;
    call.selection = own;
    call.fromGenerator = true;
    // Cancelling, or returning -1, keeps the earlier selection; the combo is refilled either way.
    if (CSaisieLoiSecondEd::EditLaws(call, m_Block) && call.selection != -1) own = call.selection;
    fillLawCombo(*ctrl<QComboBox>(volumes ? kVolumeCombo : kDelayCombo), lawListOf(m_Block, kind), own);
    if (volumes) rewriteDescription(own);
    UpdateOkButton();
}

void CParameterUnitary::browse() {
    const QString title = QStringLiteral("%1 - File to send for connexion #%2")
                              .arg(QString::fromUtf8(g_ProductCaption))
                              .arg(m_Cnx + 1, 2, 10, QLatin1Char('0'));
    QString initial = QString::fromUtf8(m_Params.fileToSend, static_cast<int>(strnlen(m_Params.fileToSend, sizeof m_Params.fileToSend)));
    if (initial.isEmpty() || initial.endsWith(QLatin1Char('/'))) initial += QStringLiteral("*.*");
    const std::optional<QString> chosen = pagehooks::chooseFile(this, title, initial);
    // The length is measured in UTF-8 bytes, as the buffer stores bytes, with one kept for the
    // terminating zero. An accented name can therefore be too long with fewer characters.
    if (chosen && !RefuseLongName(static_cast<std::size_t>(chosen->toUtf8().size()), sizeof m_Params.fileToSend - 1)) {
        auto* file = ctrl<CMyEdit>(kFile);
        // Setting the text is enough: the textChanged handler copies the path into m_Params.
        file->setText(*chosen);
        file->setCursorPosition(file->text().size());
    }
    UpdateOkButton();
}

void CParameterUnitary::onOk() {
    // Enter can trigger the default button while the cursor is still in a limit edit. No focus-out
    // happens then, so both limits are taken over here before the rules are applied.
    kbpsFocusLost();
    ppsFocusLost();
    UpdateOkButton();
    if (!m_ok->isEnabled()) return;
    // Checked at OK instead of while typing, since a half-typed path rarely names a file. An ICMP
    // sender always uses the packet generator and skips this.
    if (m_Params.type == 2 && !isIcmpSender()) {
        // stat() rather than an open: a FIFO or a device would block the dialog.
        const QString name = QString::fromUtf8(m_Params.fileToSend);
        struct stat st {};
        if (::stat(m_Params.fileToSend, &st) != 0) {
            box(QString::fromUtf8(kMsg165).arg(name), MessageIcon::Warning);
            return;
        }
        // stat follows symbolic links, so a link to a regular file is accepted. A directory or
        // device gets the same message as an empty file.
        if (!S_ISREG(st.st_mode) || st.st_size == 0) {
            box(QString::fromUtf8(kMsg166).arg(name), MessageIcon::Warning);
            return;
        }
    }
    // The first write to the record since the dialog opened. A bytewise copy requires
    // GeneratorParameters to stay trivially copyable, so do not add members such as strings to it.
    std::memcpy(&record().generator, &m_Params, sizeof m_Params);
    accept();
}

void installGeneratorDialog() {
    pagehooks::setGeneratorDialog([](QWidget* parent, bool receiverSide, int row) {
        // The hook says whether the row is a receiver, while the constructor asks whether it is a
        // sender, hence the negation.
        CParameterUnitary dialog(row, !receiverSide, parent);
        return dialog.exec() == QDialog::Accepted;
    });
}
