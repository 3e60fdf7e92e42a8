// Help through a PDF viewer: the user guide beside the program, opened at the page named by a
// help key. The viewer is an argument template (setting "PdfViewer": %f guide, %p page from 1,
// %i page from 0), started without a shell. GUI thread.
#pragma once
#include <QString>
#include <QStringList>

// Help error codes.
enum HelpError {
    EHP_NO_ERROR = 0,
    EHP_REGISTRY_ENTRY_INVALID = 1,
    EHP_FILE_NOT_FOUND = 3,
    EHP_FILE_INVALID = 4,
    EHP_INDEX_INVALID = 5,
    EHP_ACROREAD_ERROR = 6,
    EHP_ACROREAD_NOTINSTALLED = 7,
};

constexpr const char* kUserGuideFile = "FlowmillV2Standard_UserGuide.pdf";

// The viewer's program and arguments for the guide at 1-based `page`; empty when no viewer
// program is found. `viewerTemplate` empty: the first installed of a few known viewers, else
// xdg-open without a page.
QStringList HelpViewerCommand(const QString& viewerTemplate, const QString& guide, int page);

// Checks the guide in `folder` and its page for `key` against the system settings, then starts
// the viewer; an EHP_* code.
int GetHelpPage(const QString& folder, const QString& file, const QString& key);

// The name of a help error code ("UnKnown error" for a code without one).
const char* GetHelpErrorName(int code);

// The maker's addresses the help messages give: the machine-wide values "SupportAddress" (the
// technical support's e-mail) and "WebSite" of section "Help", which the install step writes
// empty for the administrator to fill. Absent: empty.
struct HelpContacts {
    QString supportAddress;
    QString webSite;
};
HelpContacts ReadHelpContacts();

// The message shown for a help error code; `key` is the page's name in the registry. An address
// of `contacts` that is empty leaves its parenthesis out.
QString HelpErrorMessage(int code, const QString& key, const HelpContacts& contacts);

class QDialog;
class QWidget;

// The waiting window (dialog 267, "Flowmill V2 - Help"), made but not shown: always on top,
// deleted when closed.
QDialog* makeHelpWaitWindow(QWidget* parent = nullptr);

// The help request of a help button: waiting window, request, message box on failure.
void ShowHelpPageNow(const char* key);

// Ends the viewer this program started; 0, or 6 when it could not be ended.
int CloseHelpDocument();

// Installs ShowHelpPageNow as the hook of every help button.
void InstallHelpService();
