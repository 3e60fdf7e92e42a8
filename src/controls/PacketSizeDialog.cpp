/*
 * Asks whether the packet size may change and returns one of four answers. installPacketSizePrompt
 * hands askPacketSize to the core, which can then ask without knowing the dialog. The answer's
 * number serves as the button's control id and as the dialog's result code, so the three must stay
 * equal.
 */
#include "controls/PacketSizeDialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"
#include "core/FlowmillApp.h"
#include "core/Messages.h"

namespace controls {

namespace {

// `left` is in dialog units, and `isDefault` only makes a button auto-default.
struct ButtonSpec {
    PacketSizeAnswer answer;
    const char* text;
    int left;
    bool isDefault;
};

// With a width of 50 units, the steps of 58 leave gaps of 8 between the buttons.
constexpr ButtonSpec kButtons[] = {
    {PacketSizeAnswer::Yes, "Yes", 50, true},
    {PacketSizeAnswer::YesAll, "Yes All", 108, true},
    {PacketSizeAnswer::No, "No", 166, false},
    {PacketSizeAnswer::NoAll, "No All", 224, false},
};

}  // namespace

// `n` counts from 0 and is shown from 1 with two digits: 0 gives "#01", 11 gives "#12".
QString packetSizePromptTitle(int n) {
    return QStringLiteral("%1 - Connection #%2").arg(QString::fromUtf8(g_ProductCaption)).arg(n + 1, 2, 10, QLatin1Char('0'));
}

PacketSizeDialog::PacketSizeDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("268"));
    setFont(designFont(QStringLiteral("Arial"), 9));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    // Read once, so g_PacketSizeCnx has to be set before the dialog is created.
    setWindowTitle(packetSizePromptTitle(g_PacketSizeCnx));
    // Derived from the font, so setFont must come first or the size and all positions would follow
    // another font.
    const DialogUnits du(font());
    setFixedSize(du.x(323), du.y(58));

    auto* first = new QLabel(QStringLiteral("The current packet size is 1,460 Bytes. It's the maximum non fragmented "
                                            "packet size for IPv4.\nTo continue to send non fragmented packets with "
                                            "IPv6, the maximum size should be 1,440 Bytes."),
                             this);
    first->setWordWrap(true);
    first->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    du.place(*first, 7, 7, 309, 17);
    auto* second = new QLabel(QStringLiteral("Would you like Flowmill V2 changes the packet size to 1,440 Bytes ?"), this);
    du.place(*second, 7, 23, 303, 9);

    for (const ButtonSpec& b : kButtons) {
        auto* button = new QPushButton(QString::fromUtf8(b.text), this);
        const int id = static_cast<int>(b.answer);
        setCtrlId(*button, id);
        du.place(*button, b.left, 37, 50, 14);
        button->setAutoDefault(b.isDefault);
        if (b.answer == PacketSizeAnswer::Yes) button->setDefault(true);
        // Ends exec() with the answer as its result; `id` is captured by value because it is gone
        // when the click comes.
        connect(button, &QPushButton::clicked, this, [this, id] { done(id); });
    }
    // The middle of the desktop, size kept.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->geometry();
        move(desk.center() - QPoint(width() / 2, height() / 2));
    }
}

QPushButton* PacketSizeDialog::button(PacketSizeAnswer answer) const {
    return findCtrl<QPushButton>(this, static_cast<int>(answer));
}

// The single prompt has no "all" answers and takes its number from `n`; the four-button dialog
// takes its number from g_PacketSizeCnx.
PacketSizeAnswer askPacketSize(bool singlePrompt, int n) {
    if (singlePrompt) {
        QMessageBox box(QMessageBox::Question, packetSizePromptTitle(n), QString::fromUtf8(MessageText(162)),
                        QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? PacketSizeAnswer::Yes : PacketSizeAnswer::No;
    }
    PacketSizeDialog dialog;
    const int result = dialog.exec();
    // Escape ends the dialog with 0, which is outside 6 to 9 and so counts as No for this one
    // packet size question.
    return result >= 6 && result <= 9 ? static_cast<PacketSizeAnswer>(result) : PacketSizeAnswer::No;
}

void installPacketSizePrompt() { SetPacketSizePrompt(askPacketSize); }

}  // namespace controls
