// The File menu's prompts as Qt dialogs (file chooser with the ".Ctx" filter, Yes/No question)
// and the program's message boxes, all with the product caption. GUI thread; a message raised
// on another thread is queued to the GUI thread.
#pragma once
#include "core/FileCommands.h"
#include "core/Messages.h"

#include <string>

class QWidget;

class QtFilePrompts final : public FilePrompts {
public:
    explicit QtFilePrompts(QWidget* owner) : m_owner(owner) {}

    std::optional<std::string> chooseOpenFile(const std::string& folder) override;
    std::optional<std::string> chooseSaveFile(const std::string& initialPath, const std::string& folder) override;

private:
    QWidget* m_owner;
};

// The program's message box: no owner window, product caption, the icon asked for. Any thread.
void ShowProgramMessageBox(const std::string& text, MessageIcon icon);
// The program's question box, owned by the main window when it exists. GUI thread.
MessageAnswer AskProgramQuestion(const std::string& text, MessageIcon icon, MessageButtons buttons);
