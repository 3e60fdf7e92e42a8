/*
 * Edits the statistics export settings of one side and checks the chosen export file before they
 * are accepted. The constructor first builds and connects the controls, then OnInitDialog fills
 * them from the settings block, so the same signals that follow the user's clicks also set the
 * cached flags for a chosen connection and statistic. Those flags, the file name and the size feed
 * updateOk, which enables OK. OnOK passes the file to judgeExportFile and copies the controls into
 * the block once the verdict is Accepted; a refusal leaves the dialog open and the block as it
 * was.
 */
#include "services/CExportSenderStats.h"

#include "controls/MyEdit.h"
#include "controls/SxGroupBox.h"
#include "core/Help.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include "engine/export/ExportFile.h"
#include "engine/export/ExportLine.h"
#include "pages/DialogParts.h"
#include "platform/PublicFolders.h"
#include "services/SettingsDialogParts.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/InvalidFieldRegistry.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstring>
#include <sys/stat.h>

using namespace settingsui;

namespace {

// Shared by all dialogs of this class. While it is empty, OnBrowse uses qtSaveChooser.
CExportSenderStats::SaveChooser g_saveChooser;

std::optional<QString> qtSaveChooser(QWidget* parent, const QString& title, const QString& filter,
                                     const QString& folder, const QString& initial) {
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt adds the suffix to a name typed without one, so "run1" comes back as "run1.Log".
    dialog.setDefaultSuffix(QStringLiteral("Log"));
    if (!initial.isEmpty()) dialog.selectFile(initial);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// A negative limit is refused first, because the cast to unsigned would turn it into a huge one. A
// file exactly at the limit still passes: with a limit of 2, that is 2,097,152 bytes in binary
// units or 2,000,000 in decimal ones.
bool exceedsLimit(std::uint64_t bytes, std::int32_t maxSizeMB, bool binaryUnits) {
    const std::uint64_t unit = binaryUnits ? 1024u * 1024u : 1000u * 1000u;
    return maxSizeMB < 0 || bytes > static_cast<std::uint64_t>(maxSizeMB) * unit;
}

// strnlen stops at the field's width, so a name that fills the field without a closing zero is not
// read past its end.
QString fileText(const char* field, std::size_t width) { return QString::fromLocal8Bit(field, static_cast<int>(strnlen(field, width))); }

}  // namespace

// Checks only the lower bound of the size. The upper one belongs to the range of the edit field,
// whose invalid state updateOk takes from InvalidFieldTable.
bool exportOkEnabled(const ExportOkInputs& in) {
    return in.fileGiven && in.anyConnection && in.anyStatistic && in.maxSize >= 1;
}

ExportFileVerdict judgeExportFile(const std::string& path, const std::string& current, const std::string& other,
                                  std::int32_t maxSizeMB, bool binaryUnits) {
    // Comes before anything is opened, so the other side's file is refused without being touched.
    if (path == other) return ExportFileVerdict::SameAsOtherSide;
    std::uint64_t size = 0;
    if (path != current) {
        ExportFile probe;
        // The lock is held until the probe goes out of scope, which covers the open, the size
        // query and the close. openLocked reports success as 0.
        auto lock = probe.lock();
        if (probe.openLocked(path) != 0) return ExportFileVerdict::CannotOpen;
        size = probe.sizeLocked();
        probe.closeLocked();
    } else {
        // The running export may hold it open for writing: only its size is read.
        struct stat st {};
        // A file that does not exist, or is not a regular one, keeps the size 0 and so passes any
        // limit that is not negative.
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) size = static_cast<std::uint64_t>(st.st_size);
    }
    return exceedsLimit(size, maxSizeMB, binaryUnits) ? ExportFileVerdict::TooLarge : ExportFileVerdict::Accepted;
}

// Replaces the chooser for later Browse clicks in every dialog; an empty function brings back the
// Qt dialog.
void CExportSenderStats::setSaveChooser(SaveChooser chooser) { g_saveChooser = std::move(chooser); }

// Both blocks are held by reference and must outlive the dialog. build has to run before
// OnInitDialog, which fills the controls and relies on their connections.
CExportSenderStats::CExportSenderStats(ExportSettings& settings, const ExportSettings& other, QWidget* parent)
    : QDialog(parent), m_Settings(settings), m_Other(other) {
    setObjectName(QStringLiteral("204"));
    setModal(true);
    setFont(controls::designFont(QStringLiteral("Arial"), 8));
    build();
    OnInitDialog();
}

void CExportSenderStats::build() {
    const controls::DialogUnits du(font());
    setFixedSize(du.x(330), du.y(258));
    m_automatic = checkBox(*this, du, kAutomatic, QString(), QRect(10, 6, 310, 10), kBrown);
    label(*this, du, kExplanation, QString(), QRect(10, 18, 314, 20));

    frame(*this, du, kExportFrame, QStringLiteral("Export Statistics"), QRect(4, 40, 322, 46), kNavy, kNavy);
    label(*this, du, kFileLabel, QStringLiteral("Filename:"), QRect(10, 54, 40, 8));
    m_file = new QLineEdit(this);
    controls::setCtrlId(*m_file, kFile);
    // This limit counts characters, while the block holds bytes in the local encoding. A name with
    // multi-byte characters can therefore pass here and still be too long, which is why OnBrowse
    // and OnOK measure the bytes.
    m_file->setMaxLength(static_cast<int>(sizeof m_Settings.fileName) - 1);
    du.place(*m_file, 52, 52, 206, 12);
    auto* browse = addButton(*this, du, kBrowse, "Browse", 264, 51, 56, 14);
    label(*this, du, kMaxSizeLabel, QString(), QRect(10, 70, 90, 8));
    m_maxSize = rangeEdit(*this, du, kMaxSize, 1, 999, 3, QRect(102, 68, 30, 12));

    frame(*this, du, kConnectionsFrame, QStringLiteral("Connections to export"), QRect(4, 90, 322, 62), kNavy, kGreen);
    frame(*this, du, kSubsetFrame, QStringLiteral("Connections Subset"), QRect(8, 100, 250, 48), kBrown);
    for (int n = 0; n < kConnectionCount; ++n) {
        // Two rows of eight boxes: index 7 ends the first row at x 224, and index 8 starts the
        // second at x 14, y 130, with the caption #09.
        const QRect r(14 + (n % 8) * 30, n < 8 ? 112 : 130, 28, 10);
        m_connections[static_cast<std::size_t>(n)] =
            checkBox(*this, du, connectionId(n), QStringLiteral("#%1").arg(n + 1, 2, 10, QLatin1Char('0')), r);
    }
    auto* all = addButton(*this, du, kAll, "All", 266, 108, 54, 14);
    auto* none = addButton(*this, du, kNone, "None", 266, 128, 54, 14);

    frame(*this, du, kParametersFrame, QStringLiteral("Parameters to export"), QRect(4, 156, 322, 78), kNavy, kGreen);
    frame(*this, du, kSendingFrame, QStringLiteral("Sending Statistics"), QRect(8, 166, 104, 64), kBrown);
    frame(*this, du, kReceivingFrame, QStringLiteral("Receiving Statistics"), QRect(114, 166, 104, 64), kBrown);
    frame(*this, du, kOtherFrame, QStringLiteral("Other Statistics"), QRect(220, 166, 102, 64), kBrown);
    for (int i = 0; i < kStatisticCount; ++i) {
        // Indexes 0-3 are sent, 4-7 received, 8-12 the others.
        const int column = i < 4 ? 0 : i < 8 ? 1 : 2;
        // The third column starts again at row 0 with index 8; index 9 lands in column 2, row 1,
        // at x 224, y 185.
        const int row = i < 8 ? i % 4 : i - 8;
        const QRect r(12 + column * 106, 176 + row * 9, 98, 9);
        m_statistics[static_cast<std::size_t>(i)] = checkBox(*this, du, statisticId(i), QString(), r);
    }

    m_ok = addButton(*this, du, controls::kIdOk, "OK", 104, 240, 50, 14);
    m_ok->setDefault(true);
    auto* cancel = addButton(*this, du, controls::kIdCancel, "Cancel", 160, 240, 50, 14);
    auto* help = addButton(*this, du, kHelp, "Help", 216, 240, 50, 14);

    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] {
        ShowHelpPage(receiverSide() ? "HELP-EXPORTSTATS-RECEIVER" : "HELP-EXPORTSTATS-SENDER");
    });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(all, &QPushButton::clicked, this, [this] { OnAll(); });
    connect(none, &QPushButton::clicked, this, [this] { OnNone(); });
    // toggled also fires when code changes the box, but not when setChecked leaves the state as it
    // was.
    connect(m_automatic, &QCheckBox::toggled, this, [this] {
        applyAutomaticRule();
        updateOk();
    });
    connect(m_file, &QLineEdit::textChanged, this, [this] { updateOk(); });
    connect(m_maxSize, &QLineEdit::textChanged, this, [this] { updateOk(); });
    for (QCheckBox* box : m_connections) {
        connect(box, &QCheckBox::toggled, this, [this] {
            // The whole row is scanned again at each change, because clearing one box must not
            // clear the flag while another is still checked.
            m_anyConnection = std::any_of(m_connections.begin(), m_connections.end(), [](QCheckBox* b) { return b->isChecked(); });
            updateOk();
        });
    }
    for (QCheckBox* box : m_statistics) {
        connect(box, &QCheckBox::toggled, this, [this] {
            m_anyStatistic = std::any_of(m_statistics.begin(), m_statistics.end(), [](QCheckBox* b) { return b->isChecked(); });
            updateOk();
        });
    }
}

// The boxes start unchecked and both cached flags start false. Each box checked here fires its
// toggled handler and raises the flag; a block with nothing chosen fires none, and the flags are
// already right.
void CExportSenderStats::OnInitDialog() {
    const bool receiver = receiverSide();
    for (int n = 0; n < kConnectionCount; ++n)
        m_connections[static_cast<std::size_t>(n)]->setChecked(m_Settings.connection[n] != 0);
    const ExportSide side = receiver ? ExportSide::Receiver : ExportSide::Sender;
    for (int i = 0; i < kStatisticCount; ++i) {
        QCheckBox* box = m_statistics[static_cast<std::size_t>(i)];
        box->setChecked(m_Settings.statistic[i] != 0);
        box->setText(QString::fromStdString(exportStatisticTitle(side, i)));
    }
    m_automatic->setText(QString::fromUtf8(MessageText(receiver ? 225 : 224)));
    controls::findCtrl<QLabel>(this, kExplanation)->setText(QString::fromUtf8(MessageText(receiver ? 228 : 227)));
    setWindowTitle(QString::fromUtf8(MessageText(receiver ? 191 : 192)));
    m_file->setText(fileText(m_Settings.fileName, sizeof m_Settings.fileName));
    // The unit named in the label follows g_BinaryUnits, the same switch OnOK hands to
    // judgeExportFile, so the limit shown is the limit applied.
    m_maxSize->setText(QString::number(m_Settings.maxSizeMB));
    controls::findCtrl<QLabel>(this, kMaxSizeLabel)
        ->setText(g_BinaryUnits != 0 ? QStringLiteral("Max Size (1 to 999 MiB):") : QStringLiteral("Max Size (1 to 999 MB):"));
    m_automatic->setChecked(m_Settings.enabled != 0);
    // Needed although toggled is connected: with automatic export off, setChecked(false) changes
    // nothing on the new box and no signal comes.
    applyAutomaticRule();
    updateOk();
}

// The controls are only disabled and keep their contents, so checking the box again brings back
// the earlier choice. The automatic box, OK, Cancel and Help are left out and stay usable.
void CExportSenderStats::applyAutomaticRule() {
    const bool on = m_automatic->isChecked();
    for (QCheckBox* b : m_connections) b->setEnabled(on);
    for (QCheckBox* b : m_statistics) b->setEnabled(on);
    m_file->setEnabled(on);
    m_maxSize->EnableEdit(on);
    for (int id : {kAll, kNone, kBrowse, kExportFrame, kConnectionsFrame, kParametersFrame, kSubsetFrame, kSendingFrame,
                   kReceivingFrame, kOtherFrame, kFileLabel, kMaxSizeLabel}) {
        controls::findCtrl(this, id)->setEnabled(on);
    }
}

// Reads the cached connection and statistic flags instead of the boxes, so those flags must be
// current before the call.
void CExportSenderStats::updateOk() {
    const ExportOkInputs in{!m_file->text().isEmpty(), m_anyConnection, m_anyStatistic, leadingInteger(m_maxSize->text())};
    m_ok->setEnabled(exportOkEnabled(in) && InvalidFieldTable.count(this) == 0);
}

void CExportSenderStats::OnAll() {
    for (QCheckBox* b : m_connections) b->setChecked(true);
    // The toggled handlers have set this flag if a box changed; setting it here as well gives the
    // same result when all were already checked.
    m_anyConnection = true;
    updateOk();
}

void CExportSenderStats::OnNone() {
    for (QCheckBox* b : m_connections) b->setChecked(false);
    // With no connection left, the updateOk that follows disables OK until one is checked again.
    m_anyConnection = false;
    updateOk();
}

void CExportSenderStats::OnBrowse() {
    const QString title = QStringLiteral("Flowmill V2 - Export statitics file");
    const QString filter = QStringLiteral("Log files (*.Log)");
    const QString folder = QString::fromStdString(platform::publicFoldersUnder().contextFilesDir);
    const std::optional<QString> chosen =
        g_saveChooser ? g_saveChooser(this, title, filter, folder, m_file->text())
                      : qtSaveChooser(this, title, filter, folder, m_file->text());
    // The length is measured in bytes of the local encoding, leaving one byte of the block for the
    // closing zero. A refused or cancelled choice leaves the field as it was.
    if (chosen && !RefuseLongName(static_cast<std::size_t>(chosen->toLocal8Bit().size()), sizeof m_Settings.fileName - 1)) {
        m_file->setText(*chosen);
        m_file->setCursorPosition(static_cast<int>(chosen->size()));
    }
    updateOk();
}

void CExportSenderStats::OnOK() {
    // Evaluated again because OnOK is public and can be reached without a click on the button.
    updateOk();
    if (!m_ok->isEnabled()) return;
    // With automatic export off, only the enabled flag is written below. Edits to the other
    // controls are dropped, and the file is not checked.
    if (m_automatic->isChecked()) {
        const QByteArray path = m_file->text().toLocal8Bit();
        const auto maxSize = static_cast<std::int32_t>(leadingInteger(m_maxSize->text()));
        const std::string file = path.toStdString();
        // A name the block cannot hold whole would export to another file.
        const bool fits = static_cast<std::size_t>(path.size()) < sizeof m_Settings.fileName;
        // The stored names go through the same text conversion as the field's content, so an
        // unchanged name compares equal and is not opened for a test.
        switch (!fits ? ExportFileVerdict::CannotOpen : judgeExportFile(file, fileText(m_Settings.fileName, sizeof m_Settings.fileName).toLocal8Bit().toStdString(),
                                fileText(m_Other.fileName, sizeof m_Other.fileName).toLocal8Bit().toStdString(), maxSize,
                                g_BinaryUnits != 0)) {
        case ExportFileVerdict::SameAsOtherSide:
            refuseField(*m_file, MessageText(receiverSide() ? 231 : 232));
            return;
        case ExportFileVerdict::CannotOpen:
            refuseField(*m_file, messageWithPath(181, file));
            return;
        case ExportFileVerdict::TooLarge:
            showBox(messageWithPath(182, file), MessageIcon::Error);
            // The focus goes to the size and not to the name, since a higher limit can also settle
            // this refusal: a file of 5 MB fails with 4 and passes with 5.
            m_maxSize->setFocus(Qt::OtherFocusReason);
            return;
        case ExportFileVerdict::Accepted: break;
        }
        for (int n = 0; n < kConnectionCount; ++n)
            m_Settings.connection[n] = m_connections[static_cast<std::size_t>(n)]->isChecked() ? 1 : 0;
        for (int i = 0; i < kStatisticCount; ++i)
            m_Settings.statistic[i] = m_statistics[static_cast<std::size_t>(i)]->isChecked() ? 1 : 0;
        // Cleared first so that a shorter name leaves no tail of the longer one before it and the
        // last byte stays zero.
        std::memset(m_Settings.fileName, 0, sizeof m_Settings.fileName);
        std::memcpy(m_Settings.fileName, path.constData(),
                    std::min(static_cast<std::size_t>(path.size()), sizeof m_Settings.fileName - 1));
        m_Settings.maxSizeMB = maxSize;
        m_Settings.anyConnection = m_anyConnection ? 1 : 0;
        m_Settings.anyStatistic = m_anyStatistic ? 1 : 0;
        // A new definition may show a failure to open the file again.
        ResetExportOpenErrorShown();
    }
    // Written in both cases, so switching automatic export off is stored while the rest of the
    // definition is kept for later.
    m_Settings.enabled = m_automatic->isChecked() ? 1 : 0;
    accept();
}
