// The plain page copies read by other threads.
#include "core/ReceiverPageState.h"
#include "core/SenderPageState.h"
#include "core/SenderStatusTexts.h"

// Defines the shared page copies and guards the status texts, which, unlike the atomic page
// values, need a lock for each access.
SenderPageState g_SenderPageState;
ReceiverPageState g_ReceiverPageState;
SenderStatusTexts g_SenderStatusTexts;

std::string SenderStatusTexts::text(int n) const {
    if (n < 0 || n >= 16) return {};
    std::lock_guard lock(m_lock);
    // The returned copy is made before the lock is released, so a later setText cannot change it.
    return m_texts[static_cast<std::size_t>(n)];
}

void SenderStatusTexts::setText(int n, std::string text) {
    if (n < 0 || n >= 16) return;
    std::lock_guard lock(m_lock);
    m_texts[static_cast<std::size_t>(n)] = std::move(text);
}
