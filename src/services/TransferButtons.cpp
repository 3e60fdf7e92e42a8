/*
 * Derives the button states from the state of the fields, and a port number from its text.
 */
#include "services/TransferButtons.h"

#include <cctype>

TransferButtons computeTransferButtons(const TransferButtonInputs& in) {
    TransferButtons b;
    if (in.hostInvalid || !in.portValid || in.nameTooLong) {
        b.change = true;
        return b;
    }
    b.copyPaths = true;
    // With a path missing, `change` stays false: the paths are copied but the buttons keep their
    // state.
    if (in.remoteEmpty || in.localEmpty) return b;
    b.change = true;
    b.start = !in.downloadStarted;
    b.progress = in.downloadStarted;
    b.stop = in.downloadStarted;
    return b;
}

int transferPort(const char* text) {
    long value = 0;
    int digits = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        // Refusing a sixth digit keeps `value` below 100,000; leading zeros count too, so "000080"
        // gives 0.
        if (!std::isdigit(static_cast<unsigned char>(*p)) || ++digits > 5) return 0;
        value = value * 10 + (*p - '0');
    }
    return digits > 0 && value >= 1 && value <= 65535 ? static_cast<int>(value) : 0;
}
