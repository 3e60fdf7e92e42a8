/*
 * Copies one row onto another field by field instead of assigning the whole record, so whatever is
 * not named here keeps the target's value. The record copies and copyRowState do not call each
 * other or the two eligibility tests; a caller that wants a complete row copy has to combine them.
 */
#include "pages/RowCopy.h"

#include <cstring>

// Both flags are needed for red: a name that resolves after a failure leaves m_bInvalidShown at 1
// but clears m_bAddressUnusable. A sender row with NO_ADDRESS has 1 only in m_bAddressUnusable, so
// it remains a valid source.
bool canBeCopySource(const ConnectionConfig& record, const AddressRowState& row) {
    const bool red = row.m_bInvalidShown.load() != 0 && row.m_bAddressUnusable.load() != 0;
    return !red && record.portInvalid == 0;
}

bool canBeSenderCopyTarget(bool running, std::int32_t status) { return !running && status != 4; }

void copyReceiverRecord(const ConnectionConfig& from, ConnectionConfig& to) {
    // memcpy must not be given overlapping memory, so a row copied onto itself stops here.
    if (&from == &to) return;
    to.port = from.port;
    std::memcpy(to.address, from.address, sizeof to.address);
    to.ipVersionMode = from.ipVersionMode;
    std::memcpy(to.interfaceName, from.interfaceName, sizeof to.interfaceName);
    to.protocol = from.protocol;
    to.receiverMode = from.receiverMode;
    to.staticSourcePort = from.staticSourcePort;
    to.sourcePort = from.sourcePort;
    to.isIPv6 = from.isIPv6;
    to.isBroadcast = from.isBroadcast;
    // With a source in another mode, the target keeps its own generator block.
    if (from.receiverMode == static_cast<std::int32_t>(ReceiverWorkingMode::Generator)) to.generator = from.generator;
    std::memcpy(to.fileName, from.fileName, sizeof to.fileName);
    to.senderOff = from.senderOff;
    to.multicastDestination = from.multicastDestination;
}

// Unlike the receiver copy, this one takes the generator block whatever the working mode, and
// isMulticast too.
void copySenderRecord(const ConnectionConfig& from, ConnectionConfig& to) {
    if (&from == &to) return;
    std::memcpy(to.address, from.address, sizeof to.address);
    to.ipVersionMode = from.ipVersionMode;
    std::memcpy(to.interfaceName, from.interfaceName, sizeof to.interfaceName);
    to.port = from.port;
    to.protocol = from.protocol;
    std::memcpy(to.fileName, from.fileName, sizeof to.fileName);
    to.staticSourcePort = from.staticSourcePort;
    to.sourcePort = from.sourcePort;
    to.generator = from.generator;
    to.isIPv6 = from.isIPv6;
    to.isMulticast = from.isMulticast;
    to.isBroadcast = from.isBroadcast;
    to.senderOff = from.senderOff;
    to.receiverMode = from.receiverMode;
    to.multicastDestination = from.multicastDestination;
}

void copyRowState(const AddressRowState& from, AddressRowState& to) {
    // Going on with the same row would clear its red mark without any new check.
    if (&from == &to) return;
    // The index goes with its addresses: one row's index with another row's addresses would
    // name an interface that does not hold them.
    to.setParts(from.parts());
    to.m_bAddressUnusable = 0;
    to.m_bInvalidShown = 0;
}
