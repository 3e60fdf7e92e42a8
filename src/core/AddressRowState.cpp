/*
 * Guards each row's text and address parts with one mutex, so parts() returns a copy that no
 * setter has half changed. The four flags are atomics outside that lock, so flags and parts read
 * together may come from different moments. Tooltips are cut before locking, which keeps the
 * locked section short.
 */
#include "core/AddressRowState.h"

#include <utility>

std::array<AddressRowState, 16> g_SenderAddressRows;
std::array<AddressRowState, 16> g_ReceiverAddressRows;

namespace {

// Cuts `text` to at most kToolTipMax bytes without splitting a UTF-8 character.
void cutToolTip(std::string& text) {
    if (text.size() <= AddressRowState::kToolTipMax) return;
    // The byte at the cut decides: a three-byte character at 498 to 500 has a continuation byte at
    // 499, so end steps back to 498 and the whole character goes.
    std::size_t end = AddressRowState::kToolTipMax;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) --end;
    text.resize(end);
}

}  // namespace

AddressParts AddressRowState::parts() const {
    const std::lock_guard lock(m_mutex);
    return m_parts;
}

void AddressRowState::setParts(AddressParts parts) {
    cutToolTip(parts.m_ToolTipText);
    const std::lock_guard lock(m_mutex);
    m_parts = std::move(parts);
}

void AddressRowState::setToolTipText(std::string text) {
    cutToolTip(text);
    const std::lock_guard lock(m_mutex);
    m_parts.m_ToolTipText = std::move(text);
}

void AddressRowState::setInterface(std::uint32_t index, std::uint32_t ipv4,
                                   const std::array<std::uint8_t, 16>& ipv6,
                                   const std::array<std::uint32_t, 16>& zones) {
    const std::lock_guard lock(m_mutex);
    m_parts.m_InterfaceIndex = index;
    m_parts.m_InterfaceIPv4 = ipv4;
    m_parts.m_InterfaceIPv6 = ipv6;
    m_parts.m_ZoneIndices = zones;
}

void AddressRowState::reset() {
    m_bSkipNextAutoComplete = 0;
    m_bCheckPending = 0;
    m_bInvalidShown = 0;
    m_bAddressUnusable = 0;
    const std::lock_guard lock(m_mutex);
    m_parts = AddressParts{};
}
