// The main dialog's status text of each sender connection (CFlowmillDlg::m_senderStatusText),
// kept as plain data so the startability checks can set it from any thread.
#pragma once
#include <array>
#include <mutex>
#include <string>

class SenderStatusTexts {
public:
    // Text of connection n (0..15); "" outside. Any thread.
    std::string text(int n) const;
    // Sets the text of connection n; ignored outside 0..15. Any thread.
    void setText(int n, std::string text);

private:
    mutable std::mutex m_lock;
    std::array<std::string, 16> m_texts;  // guarded by m_lock
};

// The main dialog's texts (defined in core/PageState.cpp).
extern SenderStatusTexts g_SenderStatusTexts;
