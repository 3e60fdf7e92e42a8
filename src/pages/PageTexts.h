// Texts the address pages build for their rows: tooltips of the row and interface buttons and
// numbers with thousands separators. Pure; any thread.
#pragma once
#include <cstdint>
#include <string>

struct ConnectionConfig;
struct ReceiverRuntimeRecord;

// The tooltip of a receiver row button: "Connection #%2.2d\n<mode>\nTx Pkts=.. Bytes=..\nRx ..."
// (packet counts "N/A" for a connection that is not UDP).
std::string rowButtonTip(int n, const ConnectionConfig& record, const ReceiverRuntimeRecord& runtime);

// The receiver row's description after its interface dialog: address, resolution, IP version
// and the selected interface.
std::string receiverInterfaceTip(int n, ConnectionConfig& record);

// The receiver's text for an interface chosen by the system.
std::string receiverSystemInterfaceText();

// Copies `text` into a fixed text field, cut to fit and zero-terminated.
template <std::size_t N>
void copyText(char (&field)[N], const std::string& text) {
    const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    text.copy(field, n);
    field[n] = '\0';
}
