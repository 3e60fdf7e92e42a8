#include "core/AddressRowState.h"

#include <utility>

std::array<AddressRowState, 16> g_SenderAddressRows;
std::array<AddressRowState, 16> g_ReceiverAddressRows;

AddressParts AddressRowState::parts() const {
    const std::lock_guard lock(m_mutex);
    return m_parts;
}

void AddressRowState::setParts(AddressParts parts) {
    if (parts.m_ToolTipText.size() > kToolTipMax) {
        parts.m_ToolTipText.resize(kToolTipMax);
    }
    const std::lock_guard lock(m_mutex);
    m_parts = std::move(parts);
}

void AddressRowState::setToolTipText(std::string text) {
    if (text.size() > kToolTipMax) {
        text.resize(kToolTipMax);
    }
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
