// What the sender statistics page, the row checks and the engine's host ask of the sender
// parameters page. The page implements it; tests pass a recorder. Every operation does nothing
// by default. GUI thread, except the copy-tools flag, which any thread may read or write.
#pragma once
#include <atomic>
#include <cstdint>

class SenderParametersLink {
public:
    virtual ~SenderParametersLink() = default;

    // The row check of row 0..15 (forced before each start).
    virtual void CheckConnection(int row, bool force) { (void)row, (void)force; }
    // Locks (false) or unlocks (true) a row's parameters while its connection runs.
    virtual void EnableConnectionRow(int row, bool enable) { (void)row, (void)enable; }
    // Enables the rows of the idle connections (`enable`: the Unitary mode is on).
    virtual void EnableIdleRows(bool enable) { (void)enable; }
    // The "Unitary Mode" / "Automatic Mode" radios (m_radUnitary, m_radAutomatic).
    virtual void enableModeRadios(bool enable) { (void)enable; }
    // The automatic-parameters button "[P]" (m_btnAutoParameters, 1388).
    virtual void enableAutoParameters(bool enable) { (void)enable; }
    // Shows (true) or restores (false) the page's wait cursor (m_hWaitCursor) when it was loaded.
    virtual void showWaitCursor(bool on) { (void)on; }

    // The header menus and the hover copy tools work only while no connection starts or runs.
    std::atomic<std::uint8_t> m_bCopyToolsEnabled{1};
};
