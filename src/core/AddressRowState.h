// What the address field of one connection row carries for its row: the row check's flags, the
// tooltip text and the chosen local interface. The field shows it; the pages, the startability
// checks, the automation handlers and the traffic threads read it without touching a widget.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// The text and address parts of a row, copied whole under the row's lock.
struct AddressParts {
    std::string m_ToolTipText;               // address, resolved address, IP version, interface
    std::uint32_t m_InterfaceIndex = 0;      // chosen interface (IPv6 interface index); 0: system's choice
    std::uint32_t m_InterfaceIPv4 = 0;       // that interface's IPv4 address, network byte order; 0: none
    std::array<std::uint8_t, 16> m_InterfaceIPv6{};  // that interface's IPv6 address; zero: none
    std::array<std::uint32_t, 16> m_ZoneIndices{};   // zone index by scope level (2 link, 5 site)
};

class AddressRowState {
public:
    // The tooltip text holds at most this many bytes; a longer text is cut on a UTF-8 character
    // boundary.
    static constexpr std::size_t kToolTipMax = 499;

    // Flags: single stores and loads, any thread.
    std::atomic<std::uint8_t> m_bSkipNextAutoComplete{0};  // the next change of the field is the program's
    std::atomic<std::uint8_t> m_bCheckPending{0};          // the text changed since the last row check
    std::atomic<std::uint8_t> m_bInvalidShown{0};          // the typed address did not resolve
    std::atomic<std::uint8_t> m_bAddressUnusable{0};       // invalid, placeholder or empty: cannot start

    // A consistent copy of the text and address parts. Any thread.
    AddressParts parts() const;
    // Replaces the text and address parts at once (the tooltip cut to kToolTipMax). Any thread.
    void setParts(AddressParts parts);
    // Changes only the tooltip text / only the interface choice. Any thread.
    void setToolTipText(std::string text);
    void setInterface(std::uint32_t index, std::uint32_t ipv4, const std::array<std::uint8_t, 16>& ipv6,
                      const std::array<std::uint32_t, 16>& zones);
    // Back to the state of a fresh row: flags clear, no tooltip, the system's interface. Any thread.
    void reset();

private:
    mutable std::mutex m_mutex;
    AddressParts m_parts;  // guarded by m_mutex
};

// The rows of the sender parameters page and of the receiver page (defined in core/AddressRowState.cpp).
extern std::array<AddressRowState, 16> g_SenderAddressRows;
extern std::array<AddressRowState, 16> g_ReceiverAddressRows;
