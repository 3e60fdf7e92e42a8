/*
 * Wraps modal Qt dialogs so that callers deal only in std::string, std::optional and the program's
 * own enums. Both choosers run the same steps: configure, exec(), then pass the first selected
 * file through chosen(), with an empty optional for a cancelled dialog. The message boxes share
 * qtIcon() and the product caption, and block the GUI thread's caller until they are closed.
 */
#include "mainwindow/QtFilePrompts.h"

#include "common/Trace.h"
#include "core/FlowmillApp.h"
#include "mainwindow/FlowmillDlg.h"
#include "platform/GuiBridge.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {
const QString kFilter = QStringLiteral("Flowmill V2 context (*.Ctx)");

// An empty name counts as no choice, so a caller never receives an engaged optional holding an
// empty path.
std::optional<std::string> chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}
}  // namespace

std::optional<std::string> QtFilePrompts::chooseOpenFile(const std::string& folder) {
    QFileDialog d(m_owner, QString(), QString::fromStdString(folder), kFilter);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setDefaultSuffix(QStringLiteral("Ctx"));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    return chosen(d.selectedFiles().front());
}

// initialPath wins over folder, which is used only when there is no initial path. The file need
// not exist yet, hence AnyFile; a name typed without an extension gets the default suffix.
std::optional<std::string> QtFilePrompts::chooseSaveFile(const std::string& initialPath, const std::string& folder) {
    QFileDialog d(m_owner, QString(), QString::fromStdString(initialPath.empty() ? folder : initialPath), kFilter);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    d.setDefaultSuffix(QStringLiteral("Ctx"));
    // Keeps Qt's own question before an existing file is replaced; nothing else in this method
    // asks.
    d.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    return chosen(d.selectedFiles().front());
}

namespace {
// Error leaves the switch and shares the final return, so a value outside the enumeration also
// gets the critical icon.
QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Error: break;
    }
    return QMessageBox::Critical;
}
}  // namespace

MessageAnswer AskProgramQuestion(const std::string& text, MessageIcon icon, MessageButtons buttons) {
    QMessageBox::StandardButtons offered = QMessageBox::Yes | QMessageBox::No;
    if (buttons == MessageButtons::YesNoCancel) offered |= QMessageBox::Cancel;
    QMessageBox box(qtIcon(icon), QString::fromLatin1(g_ProductCaption), QString::fromStdString(text), offered,
                    g_pMainDlg);
    switch (box.exec()) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    // Any result other than Yes or No becomes the mildest answer offered: Cancel if there is such
    // a button, otherwise No.
    default: return buttons == MessageButtons::YesNoCancel ? MessageAnswer::Cancel : MessageAnswer::No;
    }
}

void ShowProgramMessageBox(const std::string& text, MessageIcon icon) {
    // Text and icon are captured by value because a posted call may run after the caller's string
    // is gone. The trace line is written when the box is shown, not when it is requested.
    auto show = [text, icon] {
        WriteTrace(TraceLevel::General, "Fmill:Message box: %s", text.c_str());
        QMessageBox box(qtIcon(icon), QString::fromLatin1(g_ProductCaption), QString::fromStdString(text),
                        QMessageBox::Ok);
        box.exec();
    };
    if (platform::OnGuiThread()) show();
    else platform::PostToGui(show);  // a worker never waits for the window
}
