/*
 * Lets the user switch address auto-completion on or off and empty the remembered lists. The
 * dialog works on pointers to the live fields and the live host list, so clearing takes effect at
 * once and Cancel does not bring entries back. The on/off choice, in contrast, is written only by
 * OnOK, to the configuration block and to theApp alike. applyCheckRule ties the clear button to
 * the check box and to the content of the lists.
 */
#include "services/CConfigAutoComplete.h"

#include "controls/ACEdit.h"
#include "controls/AddressHistory.h"
#include "core/FlowmillApp.h"
#include "pages/AddressPage.h"
#include "pages/ReceiverPageLink.h"
#include "pages/SenderParametersLink.h"
#include "pages/ConnectionPages.h"
#include "pages/DialogParts.h"
#include "pages/RowCheck.h"
#include "services/FileTransfer.h"
#include "services/SettingsDialogParts.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"

#include <QCheckBox>
#include <QPushButton>
#include <algorithm>

using namespace settingsui;

namespace {

// Gives an empty list for a null page, which is also what the dynamic_cast in
// currentAutoCompleteLists yields for a missing page. Null fields are left out, so a position in
// the result need not be the connection number.
std::vector<CACEdit*> fieldsOf(AddressPage* page) {
    std::vector<CACEdit*> fields;
    if (page == nullptr) return fields;
    for (int n = 0; n < kConnectionCount; ++n)
        if (CACEdit* f = page->addressField(n)) fields.push_back(f);
    return fields;
}

// A single entry does not count as history, since resetFields puts the keyword back as the one
// entry after clearing.
bool anyLongerThanOne(const std::vector<CACEdit*>& fields) {
    return std::any_of(fields.begin(), fields.end(), [](const CACEdit* f) { return f->history() != nullptr && f->history()->size() > 1; });
}

void resetFields(const std::vector<CACEdit*>& fields, const QString& keyword) {
    for (CACEdit* f : fields) {
        // The removal must come first, or it would take the keyword away again.
        f->RemoveSearchAll();
        f->AddSearchString(keyword);
    }
}

}  // namespace

AutoCompleteLists currentAutoCompleteLists() {
    AutoCompleteLists lists;
    lists.senderFields = fieldsOf(dynamic_cast<AddressPage*>(g_pSenderParameters));
    lists.receiverFields = fieldsOf(dynamic_cast<AddressPage*>(g_pReceiver));
    lists.hosts = &g_FileTransferHostHistory;
    return lists;
}

CConfigAutoComplete::CConfigAutoComplete(QWidget* parent, ContextBlock& block, AutoCompleteLists lists)
    : QDialog(parent), m_Block(block), m_Lists(std::move(lists)) {
    setObjectName(QStringLiteral("201"));
    setModal(true);
    setWindowTitle(QStringLiteral("Flowmill V2 - AutoComplete parameters"));
    setFont(controls::designFont(QStringLiteral("Arial"), 8));
    const controls::DialogUnits du(font());
    setFixedSize(du.x(200), du.y(110));
    frame(*this, du, kAutoCompleteFrame, QStringLiteral("AutoComplete"), QRect(6, 4, 188, 30), kNavy);
    m_enable = checkBox(*this, du, kEnable, QStringLiteral("Enable AutoComplete"), QRect(14, 16, 170, 10), kBrown);
    frame(*this, du, kClearFrame, QStringLiteral("Clear History"), QRect(6, 38, 188, 46), kNavy);
    label(*this, du, 0, QStringLiteral("Removes the addresses and host names remembered by the address fields."),
          QRect(14, 50, 110, 28));
    m_clear = addButton(*this, du, kClearHistory, "Clear History", 130, 56, 58, 14);
    auto* ok = addButton(*this, du, controls::kIdOk, "OK", 88, 90, 50, 14);
    ok->setDefault(true);
    auto* cancel = addButton(*this, du, controls::kIdCancel, "Cancel", 144, 90, 50, 14);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_clear, &QPushButton::clicked, this, [this] { OnClearHistory(); });
    connect(m_enable, &QCheckBox::toggled, this, [this] { applyCheckRule(); });
    // Runs last because it uses the check box and the clear button created above.
    OnInitDialog();
}

void CConfigAutoComplete::OnInitDialog() {
    m_enable->setChecked(m_Block.autoCompleteOn != 0);
    // Needed besides the toggled signal: a new check box is unchecked, so setting it to unchecked
    // emits nothing and the button would keep its initial state.
    applyCheckRule();
}

bool CConfigAutoComplete::anyListToClear() const {
    return anyLongerThanOne(m_Lists.senderFields) || anyLongerThanOne(m_Lists.receiverFields) ||
           (m_Lists.hosts != nullptr && m_Lists.hosts->size() > 1);
}

// Clearing is offered only while the box is ticked and some list holds more than one entry;
// unticking the box greys the button even if there is history.
void CConfigAutoComplete::applyCheckRule() { m_clear->setEnabled(m_enable->isChecked() && anyListToClear()); }

void CConfigAutoComplete::OnClearHistory() {
    // Any answer other than Yes leaves the lists untouched.
    if (AskQuestion(MessageText(176), MessageButtons::YesNo) != MessageAnswer::Yes) return;
    resetFields(m_Lists.senderFields, QString::fromLatin1(rowKeyword(Side::Sender)));
    resetFields(m_Lists.receiverFields, QString::fromLatin1(rowKeyword(Side::Receiver)));
    if (m_Lists.hosts != nullptr) m_Lists.hosts->clear();
    m_clear->setEnabled(false);
}

void CConfigAutoComplete::OnOK() {
    const std::uint8_t on = m_enable->isChecked() ? 1 : 0;
    m_Block.autoCompleteOn = on;
    theApp.m_bAutoCompleteActive = on;
    accept();
}
