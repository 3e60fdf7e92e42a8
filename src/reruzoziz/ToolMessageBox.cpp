/*
 * Shows modal boxes under the tool's caption. Each function blocks its caller in exec() until the
 * user answers, while other events of the GUI thread are still handled.
 */
#include "reruzoziz/ToolMessageBox.h"

#include "automaton/ReruzozizApp.h"

namespace reruzoziz {

void ToolErrorBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kToolCaption), text, QMessageBox::Ok, parent);
    box.exec();
}

void ToolWarningBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kToolCaption), text, QMessageBox::Ok, parent);
    box.exec();
}

// Escape or closing the window counts as Cancel.
QMessageBox::StandardButton ToolYesNoCancel(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, QString::fromLatin1(kToolCaption), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// Escape or closing the window picks No, the only button with a rejecting role, and so returns
// false.
bool ToolQuestion(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, QString::fromLatin1(kToolCaption), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace reruzoziz
