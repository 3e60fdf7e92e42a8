/*
 * Runs the dialog that edits a scenario's automatic-save settings. The constructor fills the
 * controls from the document of the frame, and updateEnabling keeps enabled just those that fit
 * the chosen mode. On OK the controls are copied into a plain ResultsOptionsFields, checked by
 * resultsOptionsRefusal and merged into the scenario by applyResultsOptions; these two functions
 * use no widgets. Nothing reaches the document until the check has passed.
 */
#include "reruzoziz/ResultsOptions.h"

#include "automaton/ToolSettings.h"
#include "reruzoziz/MainFrame.h"
#include "reruzoziz/ScenarioWindowDoc.h"
#include "reruzoziz/SplitterFrame.h"
#include "reruzoziz/ToolEdit.h"
#include "widgets/ControlId.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace reruzoziz {

namespace {
// The scenario file keeps each results file name in 260 bytes with its terminator.
constexpr int kMaxPathChars = 259;

// Measures UTF-8 bytes, not characters: 130 letters "é" are 260 bytes and count as too long.
bool pathTooLong(const QString& path) { return path.toUtf8().size() > kMaxPathChars; }
}  // namespace

QString askResultsFile(QWidget* parent, const QString& title, const QString& proposal) {
    QFileDialog dialog(parent, title, QString::fromStdString(g_PublicFolders.automationDir));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets ".txt".
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilter(QStringLiteral("Flowmill V2 Scenario results(*.txt)"));
    dialog.selectFile(proposal);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().front() : QString();
}

// Tests run in order and the first failure decides the message. With automatic save off everything
// passes, empty fields included.
const char* resultsOptionsRefusal(const ResultsOptionsFields& f) {
    if (!f.autoSave) return nullptr;
    // toInt gives 0 for empty or non-numeric text, so a blank period is refused with the same
    // message as a zero.
    if (f.period.toInt() <= 0) return kMsgPeriodZero;
    if (f.oneFile && f.resultsFile.isEmpty()) return kMsgNeedOneFile;
    if (!f.oneFile && (f.senderResultsFile.isEmpty() || f.receiverResultsFile.isEmpty())) return kMsgNeedTwoFiles;
    // The || binds tighter than ?:, so two-file mode measures both part names while one-file mode
    // measures just the shared name.
    if (f.oneFile ? pathTooLong(f.resultsFile) : pathTooLong(f.senderResultsFile) || pathTooLong(f.receiverResultsFile))
        return kMsgResultsFileTooLong;
    return nullptr;
}

ScenarioResultsOptions applyResultsOptions(const ScenarioResultsOptions& current, const ResultsOptionsFields& f) {
    ScenarioResultsOptions o = current;
    o.autoSaveResults = f.autoSave;
    // Switching automatic save off changes this flag alone; the period, mode and file names
    // already in the scenario survive.
    if (!f.autoSave) return o;
    o.resultsSavePeriod = f.period.toInt();
    o.resultsSaveMode = f.oneFile ? 1 : 0;
    o.resultsFile = f.resultsFile.toStdString();
    o.senderResultsFile = f.senderResultsFile.toStdString();
    o.receiverResultsFile = f.receiverResultsFile.toStdString();
    return o;
}

// Needs a frame whose document is set, since it is dereferenced here and again in OnOK. The dialog
// keeps references to the main window and the frame, so both must outlive it.
CResultsOptions::CResultsOptions(CMainFrame& main, CSplitterFrame& frame, QWidget* parent)
    : QDialog(parent), m_main(main), m_frame(frame) {
    setObjectName(QStringLiteral("163"));
    setWindowTitle(QStringLiteral("Automation Tool for Flowmill V2 - Results Options"));
    m_autoSave = new QCheckBox(QStringLiteral("Enable Automatic Save"), this);
    m_oneFile = new QRadioButton(QStringLiteral("Automatically save results in one file"), this);
    m_twoFiles = new QRadioButton(QStringLiteral("Automatically save results in two files"), this);
    auto* group = new QButtonGroup(this);
    group->addButton(m_oneFile);
    group->addButton(m_twoFiles);
    m_resultsFile = new QLineEdit(this);
    m_senderFile = new QLineEdit(this);
    m_receiverFile = new QLineEdit(this);
    m_period = new CMyEdit(this);
    m_period->setIntegerField(1, 60, 2);
    // Index 0 browses for the shared file, 1 for the sender's and 2 for the receiver's; the
    // control ids do not follow that order, hence the table.
    const int browseIds[3] = {1077, 1075, 1076};
    for (int i = 0; i < 3; ++i) {
        m_browse[i] = new QPushButton(QStringLiteral("Browse"), this);
        controls::setCtrlId(*m_browse[i], browseIds[i]);
    }
    controls::setCtrlId(*m_autoSave, 1083);
    controls::setCtrlId(*m_oneFile, 1008);
    controls::setCtrlId(*m_twoFiles, 1006);
    controls::setCtrlId(*m_resultsFile, 1007);
    controls::setCtrlId(*m_senderFile, 1004);
    controls::setCtrlId(*m_receiverFile, 1005);
    controls::setCtrlId(*m_period, 1014);
    // This limit counts UTF-16 units, so it equals the byte limit for ASCII text only; pathTooLong
    // still has to check names with other characters.
    for (QLineEdit* e : {m_resultsFile, m_senderFile, m_receiverFile}) e->setMaxLength(kMaxPathChars);
    auto* note = new QLabel(
        QStringLiteral("Automatic Save is started when you launch the scenario\nand is halted when you stop the scenario."), this);
    controls::setCtrlId(*note, 1081);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_autoSave, 0, 0, 1, 3);
    grid->addWidget(m_oneFile, 1, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Results file:"), this), 2, 0);
    grid->addWidget(m_resultsFile, 2, 1);
    grid->addWidget(m_browse[0], 2, 2);
    grid->addWidget(m_twoFiles, 3, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Sender results file:"), this), 4, 0);
    grid->addWidget(m_senderFile, 4, 1);
    grid->addWidget(m_browse[1], 4, 2);
    grid->addWidget(new QLabel(QStringLiteral("Receiver results file:"), this), 5, 0);
    grid->addWidget(m_receiverFile, 5, 1);
    grid->addWidget(m_browse[2], 5, 2);
    grid->addWidget(new QLabel(QStringLiteral("Periodic save results (seconds):"), this), 6, 0);
    grid->addWidget(m_period, 6, 1);
    grid->addWidget(note, 7, 0, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    controls::setCtrlId(*buttons->button(QDialogButtonBox::Ok), controls::kIdOk);
    controls::setCtrlId(*buttons->button(QDialogButtonBox::Cancel), 2);
    grid->addWidget(buttons, 8, 0, 1, 3);
    // OK goes through OnOK first, so a refusal leaves the dialog open with the user's input
    // intact.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (OnOK()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // browse calls this member at each click, so a replacement installed after construction takes
    // effect.
    m_askPath = [this](const QString& title, const QString& proposal) { return askResultsFile(this, title, proposal); };
    connect(m_browse[0], &QPushButton::clicked, this, [this] { browse(m_resultsFile, "Results Options - File for save results"); });
    connect(m_browse[1], &QPushButton::clicked, this,
            [this] { browse(m_senderFile, "Results Options - File for save sender part results"); });
    connect(m_browse[2], &QPushButton::clicked, this,
            [this] { browse(m_receiverFile, "Results Options - File for save receiver part results"); });

    const ScenarioResultsOptions& o = frame.m_document->options();
    m_autoSave->setChecked(o.autoSaveResults);
    if (o.autoSaveResults) {
        m_period->setText(QString::number(o.resultsSavePeriod));
        (o.resultsSaveMode != 0 ? m_oneFile : m_twoFiles)->setChecked(true);
        m_resultsFile->setText(QString::fromStdString(o.resultsFile));
        m_senderFile->setText(QString::fromStdString(o.senderResultsFile));
        m_receiverFile->setText(QString::fromStdString(o.receiverResultsFile));
    } else {
        // With automatic save off the controls start from one file, a period of 1 and empty names,
        // not from the stored values.
        m_oneFile->setChecked(true);
        m_period->setText(QStringLiteral("1"));
    }
    // Connected after the controls are filled, so loading does not trigger updates halfway. The
    // explicit call below is still needed to set the initial enabling.
    connect(m_autoSave, &QCheckBox::toggled, this, &CResultsOptions::updateEnabling);
    // One button's signal is enough: the two are exclusive, so choosing either toggles this one.
    connect(m_oneFile, &QRadioButton::toggled, this, &CResultsOptions::updateEnabling);
    updateEnabling();
}

// Automatic save gates every control here; the one-file choice then picks between the shared
// file's row and the two part rows. Disabled fields keep their text, and fields() still reads it.
void CResultsOptions::updateEnabling() {
    const bool on = m_autoSave->isChecked();
    const bool one = m_oneFile->isChecked();
    m_oneFile->setEnabled(on);
    m_twoFiles->setEnabled(on);
    m_period->setEnabled(on);
    m_resultsFile->setEnabled(on && one);
    m_browse[0]->setEnabled(on && one);
    // The casts give the braced list a single element type, which the loop needs because line
    // edits and buttons are mixed.
    for (QWidget* w : {static_cast<QWidget*>(m_senderFile), static_cast<QWidget*>(m_receiverFile),
                       static_cast<QWidget*>(m_browse[1]), static_cast<QWidget*>(m_browse[2])})
        w->setEnabled(on && !one);
}

void CResultsOptions::browse(QLineEdit* field, const char* title) {
    const QString chosen = m_askPath(QString::fromLatin1(title), field->text());
    // An empty path means Cancel, and the field keeps its text.
    if (chosen.isEmpty()) return;
    // Checked here because setText would cut an overlong path to the field's maximum length,
    // leaving the name of a different file.
    if (pathTooLong(chosen)) {
        m_main.toolMessage(QString::fromLatin1(kMsgResultsFileTooLong), false);
        return;
    }
    field->setText(chosen);
}

ResultsOptionsFields CResultsOptions::fields() const {
    ResultsOptionsFields f;
    f.autoSave = m_autoSave->isChecked();
    f.oneFile = m_oneFile->isChecked();
    f.period = m_period->text();
    f.resultsFile = m_resultsFile->text();
    f.senderResultsFile = m_senderFile->text();
    f.receiverResultsFile = m_receiverFile->text();
    return f;
}

// Returns true only after the options are stored; the caller then closes the dialog.
bool CResultsOptions::OnOK() {
    const ResultsOptionsFields f = fields();
    if (const char* refusal = resultsOptionsRefusal(f)) {
        m_main.toolMessage(QString::fromLatin1(refusal), false);
        // Compares addresses, not text. This works because resultsOptionsRefusal returns the
        // constant itself, so a copied message would no longer match.
        if (refusal == kMsgPeriodZero) m_period->setFocus();
        return false;
    }
    ScenarioWindowDoc& doc = *m_frame.m_document;
    doc.options() = applyResultsOptions(doc.options(), f);
    // Set before the title calls below, so that titles built from the flag can show the mark. It
    // is set even when the options are the same as before.
    doc.modified = true;
    m_main.SetPartWindowTitle(m_frame, 5);
    // The partner is optional; when there is one, its title is refreshed as well.
    if (m_frame.m_partner != nullptr) m_main.SetPartWindowTitle(*m_frame.m_partner, 5);
    return true;
}

}  // namespace reruzoziz
