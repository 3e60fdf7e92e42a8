// Dialog 268, the series prompt of the IPv6 packet size (Yes, Yes All, No, No All), and the
// single Yes/No prompt; together the prompt that the pages install for CheckIPv6PacketSize.
// GUI thread.
#pragma once
#include <QDialog>

#include "core/IPv6PacketSize.h"

class QPushButton;

namespace controls {

class PacketSizeDialog : public QDialog {
public:
    // The title names connection g_PacketSizeCnx + 1.
    explicit PacketSizeDialog(QWidget* parent = nullptr);

    // The button of control id 6 to 9.
    QPushButton* button(PacketSizeAnswer answer) const;
};

// The title of both prompts for connection n (0..15): "Flowmill V2 - Connection #%2.2d".
QString packetSizePromptTitle(int n);

// Shows the single prompt (a Yes/No question box) or dialog 268 modally and returns the answer.
PacketSizeAnswer askPacketSize(bool singlePrompt, int n);

// Installs askPacketSize as the prompt of CheckIPv6PacketSize.
void installPacketSizePrompt();

}  // namespace controls
