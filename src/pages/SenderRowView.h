// What the controls of one sender parameters row and the page's mode controls show, from the
// row's lock (the last EnableConnectionRow), its protocol and the sender's mode. The page
// draws from this on the GUI thread whatever thread changed the state, so a burst of calls
// from several threads ends on the state of the last one. Pure; any thread.
#pragma once
#include <cstdint>
#include <string>

struct SenderRowInputs {
    bool enabled = true;            // the row is editable (its connection idle)
    std::int32_t protocol = 0;      // TrafficProtocol
    std::int32_t generatorType = 1; // GeneratorType of the record's generator block
    bool unitaryMode = true;        // the block's unitaryMode
};

struct SenderRowView {
    bool address = false;
    bool protocol = false;
    bool port = false;         // locked for ICMP (no port)
    bool fileName = false;     // locked for ICMP and SCTP
    bool browse = false;
    bool interfaceButton = false;  // never for SCTP
    bool onOff = false;        // Automatic mode only
    bool parameters = false;   // Unitary mode only
    bool generator = false;
    std::string generatorText; // "Law", "Generator", "File", or "Ping" for ICMP
};

SenderRowView computeSenderRow(const SenderRowInputs& in);

struct SenderModeInputs {
    bool autoParameters = true;  // "[P]" as last enabled (mode switches, the scheduler, the statistics page)
    bool modeRadios = true;      // the radios as last enabled
    bool anyIcmpRow = false;     // ICMP is refused in the Automatic mode
};

struct SenderModeView {
    bool autoParameters = false;  // "[P]"
    bool unitaryRadio = false;
    bool automaticRadio = false;
};

SenderModeView computeSenderMode(const SenderModeInputs& in);

// The generator field's text for a generator type (0 law, 1 packets generator, 2 file).
std::string generatorTypeText(std::int32_t type, std::int32_t protocol);
