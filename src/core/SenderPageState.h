// Plain copies of the sender parameters page's widget values that other threads read (the
// startability checks, the scheduler, the automation handlers). The page writes them whenever
// the widget changes; readers never touch a widget. Single loads and stores, any thread.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>

class SenderPageState {
public:
    std::atomic<bool> m_bExists{false};                    // the page's window is created
    std::array<std::atomic<std::int32_t>, 16> m_OnOffSelection{};  // row's On/Off selector: 0 On, 1 Off
};

// The sender parameters page's copy (defined in core/PageState.cpp).
extern SenderPageState g_SenderPageState;
