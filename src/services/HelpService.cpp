/*
 * Opens the user guide in an external PDF viewer at the page belonging to a help key, and closes
 * that viewer again. A request first shows a waiting window; from the event loop, GetHelpPage then
 * checks the guide, looks up the page, picks a viewer and starts it detached. Each outcome is an
 * EHP_* code, which the message functions turn into text for the user. The started process is
 * remembered in two file-wide variables that CloseHelpDocument reads and clears.
 * InstallHelpService has to run before help buttons can reach this code.
 */
#include "services/HelpService.h"

#include "common/Trace.h"
#include "core/Help.h"
#include "platform/SettingsStore.h"
#include "platform/SuiteFiles.h"
#include "services/FileTransfer.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>
#include <sys/types.h>

namespace {

const QString kSection = QStringLiteral("Help");

// Identity of the viewer started last. A pid of 0 means there is none.
struct StartedViewer {
    qint64 pid = 0;
    QByteArray startTime;  // guards against a reused pid
};
StartedViewer g_viewer;
bool g_HelpDocumentOpen = false;


// Returns the start time as the kernel's own text, which is only compared for equality. Empty when
// the process is gone or its entry can't be read.
QByteArray processStartTime(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = stat.readAll();
    // Fields after the command name, which may hold blanks, start after its last ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // The list begins with the third field of the stat line, the process state, so index 19 is
    // field 22, the start time.
    return fields.size() > 19 ? fields.at(19) : QByteArray();
}

QString processExecutable(qint64 pid) {
    // Follows the kernel's link to the running program. Empty when the link leads nowhere, as
    // after the process has ended.
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
}

QStringList expand(const QString& viewerTemplate, const QString& guide, int page) {
    // Split before the placeholders are filled in, so a guide path with blanks stays a single
    // argument. For page 12, "evince --page-index=%p %f" becomes three arguments: evince,
    // --page-index=12 and the path.
    QStringList args = QProcess::splitCommand(viewerTemplate);
    for (QString& arg : args) {
        arg.replace(QStringLiteral("%f"), guide);
        arg.replace(QStringLiteral("%p"), QString::number(page));
        // For viewers that count from zero: page 12 is passed as 11.
        arg.replace(QStringLiteral("%i"), QString::number(page - 1));
    }
    return args;
}

}  // namespace

QStringList HelpViewerCommand(const QString& viewerTemplate, const QString& guide, int page) {
    // A configured viewer is final. If its program isn't found the result is empty, and the known
    // viewers below are not tried in its place.
    if (!viewerTemplate.trimmed().isEmpty()) {
        QStringList args = expand(viewerTemplate, guide, page);
        if (args.isEmpty() || QStandardPaths::findExecutable(args.first()).isEmpty()) return {};
        return args;
    }
    // Tried in this order, and the first one installed wins. In the qpdfview entry the page is
    // part of the file argument, as in guide.pdf#12.
    static const char* const known[] = {"evince --page-index=%p %f", "okular -p %p %f", "zathura -P %p %f",
                                        "qpdfview --unique %f#%p", "atril --page-index=%p %f"};
    for (const char* candidate : known) {
        QStringList args = expand(QString::fromLatin1(candidate), guide, page);
        if (!QStandardPaths::findExecutable(args.first()).isEmpty()) return args;
    }
    // Last resort: it opens the guide in the desktop's default program, which isn't told the page.
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return {QStringLiteral("xdg-open"), guide};
    return {};
}

// The checks run from the file to the settings to the viewer, and the first failure decides the
// code. Nothing is started, and the remembered viewer stays as it was, until all of them have
// passed.
int GetHelpPage(const QString& folder, const QString& file, const QString& key) {
    TraceWriter& trace = FlowmillTrace();
    const QString guide = QDir(folder).filePath(file);
    const QFileInfo info(guide);
    // A directory of that name counts as not found, too.
    if (!info.isFile()) return EHP_FILE_NOT_FOUND;
    // Read at each request: the install step may have written the page table meanwhile.
    const platform::SettingsStore machine(QStringLiteral("FlowmillV2"), platform::SettingsStore::Scope::System);
    const auto expected = machine.string(kSection, QStringLiteral("AcroReadInfo"));
    if (!expected) return EHP_REGISTRY_ENTRY_INVALID;
    // Taken in UTC so that the computer's time zone can't shift the day and make a matching guide
    // look wrong.
    const QString date = info.lastModified().toUTC().toString(QStringLiteral("yyyyMMdd"));
    // Only the first eight characters of the setting are compared; text after the date is allowed.
    if (expected->left(date.size()) != date) {
        trace.write(TraceLevel::General, "File date '%s' registry '%s'\n", qPrintable(date), qPrintable(*expected));
        return EHP_FILE_INVALID;
    }
    const auto page = machine.integer(kSection, key);
    // Pages count from 1, so a missing entry, zero and negative numbers are all refused.
    if (!page || *page < 1) return EHP_INDEX_INVALID;
    // A missing setting becomes an empty template, which selects the known viewers.
    const QString viewer = machine.string(kSection, QStringLiteral("PdfViewer")).value_or(QString());
    QStringList args = HelpViewerCommand(viewer, guide, static_cast<int>(*page));
    if (args.isEmpty()) return EHP_ACROREAD_NOTINSTALLED;
    trace.write(TraceLevel::Detail, "File '%s' Page %d\n", qPrintable(guide), static_cast<int>(*page));
    // takeFirst also removes the program from the list, leaving only its arguments for
    // startDetached.
    const QString program = QStandardPaths::findExecutable(args.takeFirst());
    qint64 pid = 0;
    if (!QProcess::startDetached(program, args, folder, &pid)) return EHP_ACROREAD_ERROR;
    // The start time is read right after the start, while the pid belongs to the new process. A
    // later request overwrites both values, so CloseHelpDocument acts on the latest viewer only.
    g_viewer = {pid, processStartTime(pid)};
    g_HelpDocumentOpen = true;
    return EHP_NO_ERROR;
}

const char* GetHelpErrorName(int code) {
    switch (code) {
    case EHP_NO_ERROR: return "EHP_NO_ERROR";
    case EHP_REGISTRY_ENTRY_INVALID: return "EHP_REGISTRY_ENTRY_INVALID";
    // HelpError has no member with this value, hence the plain number.
    case 2: return "EHP_REGISTRY_KEY_NOT_FOUND";
    case EHP_FILE_NOT_FOUND: return "EHP_FILE_NOT_FOUND";
    case EHP_FILE_INVALID: return "EHP_FILE_INVALID";
    case EHP_INDEX_INVALID: return "EHP_INDEX_INVALID";
    case EHP_ACROREAD_ERROR: return "EHP_ACROREAD_ERROR";
    case EHP_ACROREAD_NOTINSTALLED: return "EHP_ACROREAD_NOTINSTALLED";
    default: return "UnKnown error";
    }
}

HelpContacts ReadHelpContacts() {
    const platform::SettingsStore machine(QStringLiteral("FlowmillV2"), platform::SettingsStore::Scope::System);
    // The values are in the order of the fields of HelpContacts, support address first.
    return {machine.string(kSection, QStringLiteral("SupportAddress")).value_or(QString()),
            machine.string(kSection, QStringLiteral("WebSite")).value_or(QString())};
}

namespace {

// " (address)", or nothing while the address is not known: the line then reads without it.
QString inParentheses(const QString& address) {
    return address.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(address);
}

}  // namespace

QString HelpErrorMessage(int code, const QString& key, const HelpContacts& contacts) {
    const QString support = inParentheses(contacts.supportAddress);
    switch (code) {
    case EHP_REGISTRY_ENTRY_INVALID:
        return QStringLiteral("Flowmill V2's help isn't available. The registry doesn't contain the required "
                              "parameters.\nPlease contact the technical support for more details") +
               support;
    case EHP_FILE_NOT_FOUND:
        return QStringLiteral("Flowmill V2's help isn't available. The help file was not found in the starting "
                              "directory of Flowmill V2.");
    case EHP_FILE_INVALID:
        return QStringLiteral("Flowmill V2's help file date is not in conformance with the registry content.\n"
                              "You can find the help file on the Orvane web site%1 or on the Flowmill V2's CDRom.\n"
                              "Please contact the technical support%2 for more details.")
            .arg(inParentheses(contacts.webSite), support);
    case EHP_INDEX_INVALID:
        return QStringLiteral("Flowmill V2's help can't be displayed due to an invalid registry content.\nPlease "
                              "contact the technical support%1 for more details\nwith the registry key name: %2.")
            .arg(support, key);
    case EHP_ACROREAD_ERROR:
        return QStringLiteral("Flowmill V2's help can't be displayed: the PDF viewer could not be started.");
    case EHP_ACROREAD_NOTINSTALLED:
        return QStringLiteral("Flowmill V2's help needs a PDF viewer to be displayed but no PDF viewer has been "
                              "found.");
    // Also reached by EHP_NO_ERROR and by code 2. An unlisted code such as 42 is reported as
    // "UnKnown error".
    default:
        return QStringLiteral("No error message was found to explain the error '%1'.\nPlease send this message by "
                              "e-mail to the Orvane technical support%2.")
            .arg(QString::fromLatin1(GetHelpErrorName(code)), support);
    }
}

QDialog* makeHelpWaitWindow(QWidget* parent) {
    auto* wait = new QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    wait->setObjectName(QStringLiteral("267"));
    // Closing destroys the window, so whoever keeps a pointer beyond that needs a QPointer.
    wait->setAttribute(Qt::WA_DeleteOnClose);
    wait->setWindowTitle(QStringLiteral("Flowmill V2 - Help"));
    // Set before the dialog units are made, because they are computed from this font.
    wait->setFont(controls::dialogFont());
    const controls::DialogUnits du(wait->font());
    wait->setFixedSize(du.x(210), du.y(40));
    auto* text = new QLabel(
        QStringLiteral("Please wait while Flowmill V2 is loading\nAdobe Reader to display the help..."), wait);
    text->setAlignment(Qt::AlignCenter);
    // Leaves a margin of 7 units on each side: 7 + 196 + 7 = 210 across and 7 + 26 + 7 = 40 down.
    du.place(*text, 7, 7, 196, 26);
    return wait;
}

// Returns before the viewer has been started; success or failure is known only later, in the
// timer's function.
void ShowHelpPageNow(const char* key) {
    // Copies the key, since the caller's text may be gone when the timer fires. A null key becomes
    // an empty one.
    const QString page = QString::fromUtf8(key ? key : "");
    // The waiting window is painted before the viewer is looked for and started.
    QDialog* wait = makeHelpWaitWindow();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        wait->move(screen->availableGeometry().center() - wait->rect().center());
    wait->show();
    QPointer<QDialog> guard(wait);
    // The window is also the timer's context: if it is destroyed before the timer fires, the
    // request is dropped with it.
    QTimer::singleShot(0, wait, [guard, page] {
        FlowmillTrace().write(TraceLevel::General, "ShowHelpPage page '%s'", qPrintable(page));
        const int r = GetHelpPage(platform::ownDocumentsFolder(), QString::fromLatin1(kUserGuideFile), page);
        // Closed before any message box appears, as this window stays on top and could cover it.
        if (guard) guard->close();
        if (r != EHP_NO_ERROR) {
            FlowmillTrace().write(TraceLevel::Detail, "HELP export stats '%s'", GetHelpErrorName(r));
            QMessageBox::warning(nullptr, QStringLiteral("Flowmill V2"), HelpErrorMessage(r, page, ReadHelpContacts()));
        }
    });
}

int CloseHelpDocument() {
    // Nothing started, or already closed: that counts as success.
    if (!g_HelpDocumentOpen || g_viewer.pid <= 0) return EHP_NO_ERROR;
    FlowmillTrace().write(TraceLevel::Detail, "Close File '%s'\n", kUserGuideFile);
    // Only the process we started, if that pid still runs our viewer.
    int r = EHP_NO_ERROR;
    // A wrapper script may exec the real viewer, so the pid's start time identifies it.
    if (!g_viewer.startTime.isEmpty() && !processExecutable(g_viewer.pid).isEmpty() &&
        processStartTime(g_viewer.pid) == g_viewer.startTime) {
        // SIGTERM asks the viewer to end, and success here means only that the signal was sent. A
        // viewer that had already gone skips this step and is no error.
        if (::kill(static_cast<pid_t>(g_viewer.pid), SIGTERM) != 0) r = EHP_ACROREAD_ERROR;
    }
    // Forgotten even when the signal failed, so a second call does nothing.
    g_viewer = {};
    g_HelpDocumentOpen = false;
    return r;
}

void InstallHelpService() {
    // The key has to stay valid only during the call, because ShowHelpPageNow makes its own copy.
    SetHelpHook([](const char* key) { ShowHelpPageNow(key); });
    SetFileTransferHelpHook([](const std::string& page) { ShowHelpPage(page.c_str()); });
}
