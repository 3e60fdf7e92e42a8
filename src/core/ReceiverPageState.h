// Plain copies of the receiver page's widget values that other threads read (the startability
// checks, the automation handlers). The page writes them whenever the widget changes; readers
// never touch a widget. Single loads and stores, any thread.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>

// Selections of a row's protocol selector.
enum class ReceiverProtocolSelection : std::int32_t { Tcp = 0, Udp = 1, Sctp = 2 };

class ReceiverPageState {
public:
    std::atomic<bool> m_bExists{false};     // the page's window is created
    std::atomic<bool> m_bReceiving{false};  // the receiver runs
    std::array<std::atomic<bool>, 16> m_AddressHasText{};            // row's address field is not empty
    std::array<std::atomic<std::int32_t>, 16> m_ProtocolSelection{}; // ReceiverProtocolSelection
    std::array<std::atomic<std::int32_t>, 16> m_ModeSelection{};     // ReceiverWorkingMode
};

// The receiver page's copy (defined in core/PageState.cpp).
extern ReceiverPageState g_ReceiverPageState;
