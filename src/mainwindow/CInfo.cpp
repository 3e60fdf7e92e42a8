/*
 * Shows a local HTML page in a window that stays on top, and decides for itself what each clicked
 * link does. OnShowAutomationInfo keeps one window through pCInfo, creating it or bringing it back
 * to the front. A click goes through infoLinkAction, which lets web links open outside, anchors
 * scroll the page, and everything else do nothing.
 */
#include "mainwindow/CInfo.h"

#include "platform/SuiteFiles.h"

#include "controls/LinkOpener.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>

// A QPointer becomes null by itself when the window is deleted, for example together with its
// parent.
QPointer<CInfo> pCInfo;

namespace {

constexpr const char* kTitle = "Flowmill V2 - Automation Tool for Flowmill V2, what for?";  // string 256

}  // namespace

// The scheme is tested first, so a web link with a fragment still opens outside. On a local page,
// "#setup" is an anchor, while "Other.html#setup" names another document and does nothing.
InfoLinkAction infoLinkAction(const QUrl& link, const QUrl& page) {
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return InfoLinkAction::OpenOutside;
    if (!link.hasFragment()) return InfoLinkAction::Nothing;
    // "#name" as written, or resolved against the page shown.
    const bool sameDocument = (link.isRelative() && link.path().isEmpty() && link.host().isEmpty()) ||
                              link.adjusted(QUrl::RemoveFragment) == page.adjusted(QUrl::RemoveFragment);
    return sameDocument ? InfoLinkAction::Anchor : InfoLinkAction::Nothing;
}

CInfo::CInfo(const QString& page, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      m_strPage(page) {
    setObjectName(QStringLiteral("165"));
    // The font comes before the size, which is computed from it in dialog units.
    setFont(controls::dialogFont());
    setSizeGripEnabled(true);
    const controls::DialogUnits du(font());
    resize(du.x(kWidthDu), du.y(kHeightDu));
    OnInitDialog();
}

void CInfo::OnInitDialog() {
    // Centred on the desktop, size kept.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        move(desk.center() - rect().center());
    }
    m_pView = new QTextBrowser(this);
    m_pView->setObjectName(QStringLiteral("59648"));  // the first pane, 0xE900
    // Every link goes through onLinkClicked: nothing navigates on its own.
    m_pView->setOpenLinks(false);
    m_pView->setOpenExternalLinks(false);
    connect(m_pView, &QTextBrowser::anchorClicked, this, &CInfo::onLinkClicked);
    // The dialog was resized before the view existed, so the view needs its first fitting here.
    fitView();
    // A missing page shows an empty view, and nothing is reported.
    if (QFileInfo(m_strPage).isFile()) m_pView->setSource(QUrl::fromLocalFile(m_strPage), QTextDocument::HtmlResource);
    setWindowTitle(QString::fromLatin1(kTitle));
}

void CInfo::fitView() {
    // Resize events can arrive before the view is created.
    if (m_pView) m_pView->setGeometry(0, 0, width(), height());
}

void CInfo::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    fitView();
    if (m_pView) m_pView->raise();
}

void CInfo::onLinkClicked(const QUrl& link) {
    switch (infoLinkAction(link, m_pView->source())) {
    case InfoLinkAction::Anchor: m_pView->scrollToAnchor(link.fragment()); break;
    case InfoLinkAction::OpenOutside: openLink(link.toString()); break;
    case InfoLinkAction::Nothing: break;
    }
}

QString automationInfoPage() {
    return platform::ownDocumentsFolder() + QStringLiteral("/AutomationToolInfo.html");
}

void OnShowAutomationInfo(QWidget* mainDlg, const QString& page) {
    // Closing the window only hides it, as delete-on-close is not set. A later call shows the same
    // window with the page it already has, and `page` is not used.
    if (pCInfo) {
        pCInfo->showNormal();
        pCInfo->raise();
        return;
    }
    pCInfo = new CInfo(page, mainDlg);
    pCInfo->show();
    pCInfo->raise();
}
