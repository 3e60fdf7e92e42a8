/*
 * Shows a modal notice that a newer version exists and reports whether the program should keep
 * checking for one. ShowNewVersionNotice builds the link's HTML, stores it in the dialog and runs
 * it. The constructor lays out the fixed controls, while the link text, label colours and check
 * box state are set on every show. The HTML must therefore be stored before the dialog is shown.
 * The answer is read from the dialog after it has closed.
 */
#include "services/NewVersionUI.h"

#include "common/Trace.h"
#include "controls/LinkOpener.h"
#include "controls/XHTMLStatic.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"

#include <QCheckBox>
#include <QPushButton>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace {

// %1 is the link's target and %2 the title the user sees.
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

CNewVersionUI::CNewVersionUI(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("280"));
    setWindowTitle(QStringLiteral("Stormlet - New Version available"));
    setModal(true);
    setFont(controls::dialogFont());
    const controls::DialogUnits du(font());
    // The size is fixed because the controls are placed at fixed positions and have no layout to
    // move them.
    setFixedSize(du.x(kWidthDu), du.y(kHeightDu));

    // The banner (bitmap 277): the product's name on a band of its colours.
    auto* banner = new QLabel(this);
    controls::setCtrlId(*banner, 1002);
    du.place(*banner, 0, 0, kWidthDu, 34);
    // Takes the label's size, so the banner has to be placed first. The gradient then covers every
    // pixel of the new pixmap, whose content is undefined until then.
    QPixmap band(banner->size());
    QPainter p(&band);
    QLinearGradient g(0, 0, band.width(), 0);
    g.setColorAt(0, QColor(41, 84, 140));
    g.setColorAt(1, QColor(192, 192, 192));
    p.fillRect(band.rect(), g);
    p.setPen(Qt::white);
    p.setFont(controls::designFont(QStringLiteral("Arial"), 16, true));
    p.drawText(band.rect().adjusted(du.x(7), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Flowmill V2"));
    // Painting has to end before the pixmap is handed to the label; the painter itself lives until
    // the constructor returns.
    p.end();
    banner->setPixmap(band);

    auto label = [&](int id, int y, int h) {
        auto* l = new CXHTMLStatic(this);
        controls::setCtrlId(*l, id);
        // Margins of 7 units on both sides: the width is 280 - 14 = 266.
        du.place(*l, 7, y, kWidthDu - 14, h);
        return l;
    };
    m_Thanks = label(1083, 40, 22);
    m_Thanks->SetWindowText(QStringLiteral(
        "<b><font size=\"+6\"><center>Thank you for using our software!</font></center></b>"));
    m_Available = label(2070, 64, 22);
    m_Available->SetWindowText(QStringLiteral("<b><font size=\"+6\" color=\"#000000\"><center>A new version is "
                                              "available for downloading</center></font></b>"));
    m_Link = label(2071, 88, 40);
    m_CheckBox = new QCheckBox(QStringLiteral("Don't check new version anymore"), this);
    controls::setCtrlId(*m_CheckBox, 2072);
    du.place(*m_CheckBox, 7, 134, 150, 10);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    controls::setCtrlId(*ok, controls::kIdOk);
    ok->setDefault(true);
    // Centred: (280 - 50) / 2 puts the left edge at 115 and the right edge at 165.
    du.place(*ok, (kWidthDu - 50) / 2, 150, 50, 14);
    // Goes through OnOK instead of directly to accept, so that the check box is read first.
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

void CNewVersionUI::showEvent(QShowEvent* event) {
    // Runs before the base class handles the event, so the texts and colours are in place first.
    OnInitDialog();
    QDialog::showEvent(event);
}

void CNewVersionUI::OnInitDialog() {
    FlowmillTrace().write(TraceLevel::Automation, "CNewVersionUI: OnInitDialog");
    for (CXHTMLStatic* label : {m_Thanks, m_Available, m_Link}) {
        label->SetBkColor(0x00C0C0C0u);
        // The bytes run blue, green, red: 0x8C is 140, 0x54 is 84 and 0x29 is 41.
        label->SetTextColor(0x008C5429u);  // RGB 41, 84, 140
    }
    m_CheckBox->setChecked(false);
    // Reset with the box, so an answer from an earlier show doesn't carry over.
    m_bKeepChecking = true;
    m_Link->SetWindowText(m_HtmlText);
    FlowmillTrace().write(TraceLevel::Automation, "CNewVersionUI: values set");
}

void CNewVersionUI::OnOK() {
    FlowmillTrace().write(TraceLevel::Automation, "CNewVersionUI: onOK");
    // The only place that can turn checking off. Leaving by Esc or the title bar's close button
    // ignores a ticked box and keeps checking on.
    m_bKeepChecking = !m_CheckBox->isChecked();
    accept();
}

bool ShowNewVersionNotice(const std::string& link) {
    CNewVersionUI dialog;
    FlowmillTrace().write(TraceLevel::Automation, "CNewVersionUI: created");
    dialog.setHtmlText(NewVersionLinkHtml(QString::fromStdString(link),
                                          QStringLiteral("New Flowmill Voridazo edition link")));
    FlowmillTrace().write(TraceLevel::Automation, "CNewVersionUI: LINK updated");
    // The result of exec isn't needed, because keepChecking already stays true unless OK was
    // pressed.
    dialog.exec();
    FlowmillTrace().write(TraceLevel::Automation, "CNewVersionUI: End of modal - Check %d",
                          dialog.keepChecking() ? 1 : 0);
    return dialog.keepChecking();
}
