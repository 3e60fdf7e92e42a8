// The result builder: turns a nonzero AutomationResultCode into the status digit and the text of
// an AutomationResult. Pure apart from emptying the side's last-error text; any thread.
#pragma once
#include "automation/AutomationResult.h"

#include <array>
#include <cstdint>
#include <span>

// What the texts of the list codes and of codes 4 and 5 are made of: the command handlers' state
// tables and the two last-error texts of the application object.
struct AutomationResultInputs {
    // The sender handler's state per connection (1, 2 or 3 mark a connection for the list codes).
    std::array<std::int32_t, 16> senderState{};
    // The receiver handler's flag per connection (nonzero marks it for codes 23 and 24).
    std::array<std::uint8_t, 16> receiverFlag{};
    // The sides' last error texts, returned by codes 4 and 5 and then emptied.
    std::span<char> senderError;
    std::span<char> receiverError;
};

// Writes the status digit and the message of `code`. A code outside the result table gives status
// "2" and an empty message (never a success).
void FillAutomationResult(AutomationResult& result, std::int32_t code, AutomationResultInputs& inputs);

// True when `code` is one of the codes of the result table.
bool isKnownResultCode(std::int32_t code);
