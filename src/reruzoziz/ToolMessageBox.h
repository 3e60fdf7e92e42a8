// Message boxes of the automation tool: every one carries the tool's caption. GUI thread.
#pragma once
#include <QMessageBox>
#include <QString>

class QWidget;

namespace reruzoziz {

// An error box with `text` and an OK button; modal to `parent` when given.
void ToolErrorBox(QWidget* parent, const QString& text);

// A Yes/No question with the information icon; true for Yes.
bool ToolQuestion(QWidget* parent, const QString& text);

}  // namespace reruzoziz
