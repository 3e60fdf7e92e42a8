/*
 * Builds the About box entirely in its constructor: fixed texts beside an icon, with an OK button
 * below. The widgets are children of the dialog, which deletes them, and nothing is kept in
 * members.
 */
#include "reruzoziz/AboutDlg.h"

#include "widgets/ControlId.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace reruzoziz {

namespace {
constexpr const char* kContact =
    "Orvane\n"
    "Technical support: support@orvane.example\n"
    "https://www.orvane.example";
constexpr const char* kNotice =
    "This program is protected by copyright law. Copying or distributing it, in whole or in\n"
    "part, without the permission of Orvane is not allowed.";
}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("100"));
    setWindowTitle(QStringLiteral("About Automation Tool for Flowmill V2"));

    auto* icon = new QLabel(this);
    // windowIcon() falls back to the application's icon, so the style's computer icon appears only
    // when neither the window nor the application has one.
    icon->setPixmap(windowIcon().isNull() ? QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32)
                                          : windowIcon().pixmap(32));
    auto* version = new QLabel(QString::fromLatin1(kAboutVersionLine), this);
    auto* contact = new QLabel(QString::fromLatin1(kContact), this);
    auto* notice = new QLabel(QString::fromLatin1(kNotice), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    controls::setCtrlId(*buttons->button(QDialogButtonBox::Ok), controls::kIdOk);
    // The button box only emits accepted; without this connection OK would not close the dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(version);
    texts->addWidget(contact);
    texts->addWidget(notice);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    // Stretch 1 against the icon's 0 gives spare width to the texts.
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
}

}  // namespace reruzoziz
