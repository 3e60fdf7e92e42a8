// Message boxes of the automation tool: every one carries the tool's caption. GUI thread.
#pragma once
#include <QMessageBox>
#include <QString>

class QWidget;

namespace reruzoziz {

// An error box with `text` and an OK button; modal to `parent` when given.
void ToolErrorBox(QWidget* parent, const QString& text);

// A box with the exclamation icon and an OK button.
void ToolWarningBox(QWidget* parent, const QString& text);

// A Yes/No/Cancel question with the information icon.
QMessageBox::StandardButton ToolYesNoCancel(QWidget* parent, const QString& text);

// A Yes/No question with the information icon; true for Yes.
bool ToolQuestion(QWidget* parent, const QString& text);

}  // namespace reruzoziz
