#include "services/NewVersionUI.h"

#include "common/Trace.h"
#include "controls/LinkOpener.h"
#include "controls/XHTMLStatic.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* kLinkTemplate = "<center>You may download it from:</center><BR><center><u><a href=\"%1\">"
                            "<font size=\"+2\">%2</font></a></u></center>.";
const char* kLinkTextTemplate = "<center>You may download it from:</center><BR><center><u>"
                                "<font size=\"+2\">%1</font></u></center>.";

}  // namespace

QString NewVersionLinkHtml(const QString& link, const QString& title) {
    if (isOpenableLink(link))
        return QString::fromLatin1(kLinkTemplate).arg(link.toHtmlEscaped(), title.toHtmlEscaped());
    // Not a clean web address: shown as text, never as a target.
    return QString::fromLatin1(kLinkTextTemplate).arg(link.toHtmlEscaped());
}

CNewVersionUI::CNewVersionUI(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Stormlet - New Version available"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_Thanks = new CXHTMLStatic(this);
    m_Thanks->SetWindowText(QStringLiteral(
        "<b><font size=\"+6\"><center>Thank you for using our software!</font></center></b>"));
    m_Available = new CXHTMLStatic(this);
    m_Available->SetWindowText(QStringLiteral("<b><font size=\"+6\" color=\"#000000\"><center>A new version is "
                                              "available for downloading</center></font></b>"));
    m_Link = new CXHTMLStatic(this);
    m_CheckBox = new QCheckBox(QStringLiteral("Don't check new version anymore"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    for (QWidget* w : {static_cast<QWidget*>(m_Thanks), static_cast<QWidget*>(m_Available),
                       static_cast<QWidget*>(m_Link)})
        w->setMinimumSize(360, 40);
    layout->addWidget(m_Thanks);
    layout->addWidget(m_Available);
    layout->addWidget(m_Link);
    layout->addWidget(m_CheckBox);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

void CNewVersionUI::showEvent(QShowEvent* event) {
    OnInitDialog();
    QDialog::showEvent(event);
}

void CNewVersionUI::OnInitDialog() {
    FlowmillTrace().write(TraceLevel::Automation, "CNewVersionUI: OnInitDialog");
    for (CXHTMLStatic* label : {m_Thanks, m_Available, m_Link}) {
        label->SetBkColor(0x00C0C0C0u);
        label->SetTextColor(0x008C5429u);  // RGB 41, 84, 140
    }
    m_CheckBox->setChecked(false);
    m_bKeepChecking = true;
    m_Link->SetWindowText(m_HtmlText);
    FlowmillTrace().write(TraceLevel::Automation, "CNewVersionUI: values set");
}

void CNewVersionUI::OnOK() {
    FlowmillTrace().write(TraceLevel::Automation, "CNewVersionUI: onOK");
    m_bKeepChecking = !m_CheckBox->isChecked();
    accept();
}

bool ShowNewVersionNotice(const std::string& link) {
    CNewVersionUI dialog;
    FlowmillTrace().write(TraceLevel::Automation, "CNewVersionUI: created");
    dialog.setHtmlText(NewVersionLinkHtml(QString::fromStdString(link),
                                          QStringLiteral("New Flowmill Voridazo edition link")));
    FlowmillTrace().write(TraceLevel::Automation, "CNewVersionUI: LINK updated");
    dialog.exec();
    FlowmillTrace().write(TraceLevel::Automation, "CNewVersionUI: End of modal - Check %d",
                          dialog.keepChecking() ? 1 : 0);
    return dialog.keepChecking();
}
