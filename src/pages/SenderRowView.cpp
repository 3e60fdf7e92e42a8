/*
 * Derives what a row's controls allow from plain inputs, without touching a widget or keeping
 * state, so equal inputs give equal views. A locked row disables each of its controls, and the
 * protocol and mode then narrow what an unlocked one offers.
 */
#include "pages/SenderRowView.h"

#include "core/ContextBlock.h"

// ICMP is tested first, so a stored type 2 still reads "Ping"; unlisted types read "Generator".
std::string generatorTypeText(std::int32_t type, std::int32_t protocol) {
    if (protocol == static_cast<std::int32_t>(TrafficProtocol::Icmp)) return "Ping";
    switch (type) {
    case 0: return "Law";
    case 2: return "File";
    default: return "Generator";
    }
}

SenderRowView computeSenderRow(const SenderRowInputs& in) {
    const bool icmp = in.protocol == static_cast<std::int32_t>(TrafficProtocol::Icmp);
    const bool sctp = in.protocol == static_cast<std::int32_t>(TrafficProtocol::Sctp);
    SenderRowView v;
    v.address = in.enabled;
    v.protocol = in.enabled;
    v.port = in.enabled && !icmp;
    v.fileName = in.enabled && !icmp && !sctp;
    v.browse = v.fileName;
    v.interfaceButton = in.enabled && !sctp;
    v.onOff = in.enabled && !in.unitaryMode;
    v.parameters = in.enabled && in.unitaryMode;
    v.generator = v.parameters;
    v.generatorText = generatorTypeText(in.generatorType, in.protocol);
    return v;
}

SenderModeView computeSenderMode(const SenderModeInputs& in) {
    SenderModeView v;
    v.autoParameters = in.autoParameters;
    v.unitaryRadio = in.modeRadios;
    v.automaticRadio = in.modeRadios && !in.anyIcmpRow;
    return v;
}
