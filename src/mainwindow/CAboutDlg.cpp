/*
 * Composes the version line and lays out a fixed-size modal box around it. The constructor settles
 * the font first, derives the dialog units from it and then places icon, texts, warning frame and
 * OK button in those units. ShowAboutBox() creates the box for one showing and returns when it is
 * closed.
 */
#include "mainwindow/CAboutDlg.h"

#include "controls/SxGroupBox.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

constexpr const char* kMaker =
    "Orvane Network Tools\n"
    "12 Quai des Essais, 69002 Lyon, France\n"
    "Support: support@orvane.example - https://www.orvane.example";
constexpr const char* kNotice =
    "Flowmill V2 generates real traffic on the networks it is connected to. Use it only on "
    "networks and towards hosts that you are allowed to load, and warn their operators before a "
    "test. This program is protected by copyright law; copying or distributing it, in whole or in "
    "part, without the written permission of Orvane Network Tools is not allowed.";

}  // namespace

// Cuts the version at its third dot and joins it with the release date. A version with fewer than
// three dots is shown whole.
std::string aboutVersionLine(const std::string& productVersion, const std::string& releaseDate) {
    // "2.9.5.0" is shown as "2.9.5": everything before the third dot.
    std::string shown = productVersion;
    std::size_t dot = std::string::npos;
    for (int i = 0; i < 3; ++i) {
        dot = shown.find('.', dot == std::string::npos ? 0 : dot + 1);
        if (dot == std::string::npos) break;
    }
    // npos here means that the loop ran out of dots early; resizing to it would throw, so the text
    // stays untouched.
    if (dot != std::string::npos) shown.resize(dot);
    return "Flowmill V2 - Version " + shown + " - " + releaseDate;
}

CAboutDlg::CAboutDlg(const std::string& productVersion, const std::string& releaseDate, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("100"));
    setWindowTitle(QStringLiteral("About Flowmill V2"));
    setFont(controls::designFont(QStringLiteral("Arial"), 9));
    // The units are measured from font(), so the font has to be set before this line; otherwise
    // the sizes and positions below would be computed for the wrong font.
    const controls::DialogUnits du(font());
    setFixedSize(du.x(kWidthDu), du.y(kHeightDu));

    auto* icon = new QLabel(this);  // icon 150
    const QIcon own = QApplication::windowIcon();
    // Without an application icon the style's computer icon stands in, so the label does not stay
    // empty.
    icon->setPixmap((own.isNull() ? QApplication::style()->standardIcon(QStyle::SP_ComputerIcon) : own).pixmap(32));
    du.place(*icon, 11, 10, 21, 20);

    auto* version = new QLabel(QString::fromStdString(aboutVersionLine(productVersion, releaseDate)), this);
    version->setObjectName(QStringLiteral("version"));
    du.place(*version, 40, 12, 226, 10);
    auto* maker = new QLabel(QString::fromLatin1(kMaker), this);
    maker->setObjectName(QStringLiteral("maker"));
    du.place(*maker, 40, 30, 226, 34);

    auto* warning = new CSxGroupBox(this);
    du.place(*warning, 7, 72, 259, 90);
    warning->PreSubclassWindow(QStringLiteral("Warning"), 0, 0);
    // The frame encloses the notice text; at the bottom of the stack it cannot cover its siblings.
    warning->lower();
    auto* notice = new QLabel(QString::fromLatin1(kNotice), this);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    du.place(*notice, 15, 86, 243, 72);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    controls::setCtrlId(*ok, controls::kIdOk);
    // Enter presses OK, and Escape closes the box through QDialog's own handling.
    ok->setDefault(true);
    du.place(*ok, 111, 169, 50, 14);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void ShowAboutBox(QWidget* parent, const std::string& productVersion, const std::string& releaseDate) {
    // The box can live on the stack because exec() does not return before it is closed.
    CAboutDlg about(productVersion, releaseDate, parent);
    about.exec();
}
