// Dialog 132's controls on their template rectangles.
#include "pages/CSenderParameters.h"

#include <QLabel>
#include <QPushButton>

#include "controls/ACEdit.h"
#include "controls/AddressHistory.h"
#include "controls/Arrow.h"
#include "controls/CxSkinButton.h"
#include "controls/MyButton.h"
#include "controls/MyComboBox.h"
#include "controls/MyEdit.h"
#include "controls/MyListCtrl2.h"
#include "controls/RowControlColors.h"
#include "core/Messages.h"
#include "pages/HeaderField.h"
#include "pages/PageBuild.h"

namespace {

constexpr controls::ColorRef kGroupCaption = controls::rgb(128, 64, 64);
// Row n starts at 31 + 14 * n. Row 15 therefore starts at 241 and its 12-unit fields end at 253,
// inside the group boxes, which end at 258.
constexpr int kRowTop = 31;
constexpr int kRowStep = 14;

// Turns the zero-based row into a two-digit number counted from one: "Connection" with n = 0 gives
// "Connection #01".
QString numbered(const char* text, int n) {
    return QStringLiteral("%1 #%2").arg(QString::fromLatin1(text)).arg(n + 1, 2, 10, QLatin1Char('0'));
}

}  // namespace

void CSenderParameters::buildControls() {
    PageBuild b(*this, 571, 286);
    using namespace senderids;
    // Columns left to right; the mode bracket (1389, put on by the program) and "[P]" take the
    // narrow column right of the On/Off column.
    b.group(1234, QStringLiteral("Destination Parameters"), 54, 4, 190, 254, kGroupCaption);
    b.group(1235, QStringLiteral("Save the Received Data"), 244, 4, 150, 254, kGroupCaption);
    b.group(1371, QString(), 394, 4, 108, 254, kGroupCaption);
    b.group(1236, QString(), 502, 4, 40, 254, kGroupCaption);
    b.label(1329, QStringLiteral("Filename"), 250, 18, 60, 8, controls::kNavy);
    b.label(1317, QStringLiteral("Traffic Generator"), 400, 18, 80, 8, controls::kNavy);

    const char* headers[] = {"IP Address or Host Name", "Port", "Protocol"};
    const int headerIds[] = {1933, 1327, 1328};
    const int arrowIds[] = {1860, 1861, 1862};
    const int headerX[] = {58, 182, 209};
    const int headerW[] = {100, 20, 28};
    for (std::size_t h = 0; h < 3; ++h) {
        auto* field = b.put(new HeaderField(this), headerIds[h], headerX[h], 17, headerW[h], 10);
        field->setText(QString::fromLatin1(headers[h]));
        field->m_bForwardToSender = 1;
        m_headers[h] = field;
        // The arrow sits one unit right of its heading: 58 + 100 + 1 = 159 for the address, 203
        // for the port and 238 for the protocol.
        m_arrows[h] = b.put(new CArrow(this), arrowIds[h], headerX[h] + headerW[h] + 1, 19, 6, 6);
        m_arrows[h]->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Created before the rows because Qt stacks later siblings on top: the file fields and Browse
    // buttons lie within this list's 248 to 390 and must stay above it. Its height of 14 * 16 =
    // 224 spans all the rows.
    m_lstFiles = b.put(new CMyListCtrl2(this), 1976, 248, kRowTop, 142, kRowStep * kConnectionCount);
    m_lstFiles->m_bDestinations = 0;
    m_lstFiles->SetupRows();
    m_lstGenerator = b.put(new CMyListCtrl2(this), 1942, 396, kRowTop, 104, kRowStep * kConnectionCount);
    m_lstGenerator->m_bDestinations = 0;
    m_lstGenerator->SetupRows();

    for (int n = 0; n < kConnectionCount; ++n) {
        const auto i = static_cast<std::size_t>(n);
        const int y = kRowTop + kRowStep * n;
        m_lblConnection[i] = b.label(1214 + n, numbered("Connection", n), 4, y + 3, 50, 8, controls::kNavy);
        // Mouse events pass through the label to the page, which handles them in its place.
        m_lblConnection[i]->setAttribute(Qt::WA_TransparentForMouseEvents);

        // The page is the Qt parent and deletes the widget, so the member arrays hold plain
        // pointers that nobody else may delete.
        auto* addressField = b.put(new CACEdit(this), address(n), 58, y, 104, 12);
        addressField->setRowState(&rowState(n));
        // m_History already exists here, because the constructor's initializer list creates it
        // before buildControls runs.
        addressField->SetMode(CACEdit::kModeNavigateEmpty, m_History.get());
        addressField->installEventFilter(this);
        m_edtAddress[i] = addressField;
        m_btnInterface[i] = b.interfaceButton(interfaceButton(n), 164, y);

        auto* portField = b.put(new CMyEdit(this), port(n), 182, y, 26, 12);
        // Five characters are enough for 65535 but also admit 99999, so the field carries the
        // range as well. These limits must agree with the test in portChanged.
        portField->SetLimitText(5);
        portField->m_bFilterKeys = 1;
        portField->m_bIntegerField = 1;
        portField->m_fMin = 1.0f;
        portField->m_fMax = 65535.0f;
        portField->m_bSignalInvalid = 1;
        m_edtPort[i] = portField;

        auto* protocolBox = b.put(new CMyComboBox(this), protocol(n), 210, y, 32, 12);
        // OnProtocolChanged stores the index as the protocol number and UpdateFromConfig selects
        // by it, so the order of the entries must match the TrafficProtocol values.
        protocolBox->addItems({QStringLiteral("TCP"), QStringLiteral("UDP"), QStringLiteral("ICMP")});
        m_cboProtocol[i] = protocolBox;

        auto* file = b.put(new CMyEdit(this), fileName(n), 250, y, 96, 12);
        file->SetLimitText(259);
        // The limit above counts characters, but the record holds local 8-bit text, where one
        // character may take several bytes. The byte limit keeps the converted name and its
        // terminating zero within the array.
        file->SetLimitBytes(sizeof(ConnectionConfig::fileName) - 1);
        m_edtFileName[i] = file;
        m_btnBrowse[i] = b.put(new QPushButton(numbered("Browse", n), this), browse(n), 348, y, 42, 12);

        auto* generatorField = b.put(new CMyEdit(this), generator(n), 398, y, 40, 12);
        // The user cannot type here; the text comes from applyRow and ShowGeneratorType.
        generatorField->setReadOnly(true);
        generatorField->setFocusPolicy(Qt::NoFocus);
        generatorField->m_bNavyText = 1;
        generatorField->m_bForwardToSender = 1;
        m_edtGenerator[i] = generatorField;
        m_btnParameters[i] = b.put(new QPushButton(numbered("Parameters", n), this), parameters(n), 440, y, 58, 12);

        auto* onOffBox = b.put(new CMyComboBox(this), onOff(n), 506, y, 32, 12);
        // The index is stored as senderOff, so On must stay at 0 and Off at 1.
        onOffBox->addItems({QStringLiteral("On"), QStringLiteral("Off")});
        m_cboOnOff[i] = onOffBox;
    }

    m_radUnitary = b.put(new CMyButton(this), kIdUnitaryMode, 58, 264, 70, 12);
    m_radUnitary->setText(QStringLiteral("Unitary Mode"));
    m_radAutomatic = b.put(new CMyButton(this), kIdAutomaticMode, 132, 264, 76, 12);
    m_radAutomatic->setText(QStringLiteral("Automatic Mode"));
    m_radUnitary->setAutoExclusive(false);  // the page sets both check marks itself
    m_radAutomatic->setAutoExclusive(false);
    // The top works out as 31 + 14 * 16 / 2 - 7 = 136. With a height of 14 the button is centred
    // on 143, the middle of the rows. Its left edge at 553 clears the mode bracket, which ends at
    // 552.
    m_btnAutoParameters = b.put(new QPushButton(QStringLiteral("[P]"), this), 1388, 553, kRowTop + kRowStep * kConnectionCount / 2 - 7, 17, 14);
    m_btnAutoParameters->setToolTip(QString::fromLatin1(MessageText(195)));
    applyLabelColors();
}
