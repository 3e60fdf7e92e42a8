// The Generator mode's view of a receiver connection (GeneratorLink) over the row's
// ReceiverContext, for RunReceiverGenerator on the receive thread that owns the slot.
#pragma once
#include "engine/receiver/GeneratorLink.h"

struct ReceiverContext;

class ReceiverContextLink final : public GeneratorLink {
public:
    explicit ReceiverContextLink(int n);

    int connection() const override { return m_n; }
    int socket() const override;
    bool isTcp() const override;
    bool isIPv6() const override;
    const sockaddr* peer(socklen_t& length) const override;
    std::uint8_t* generatorBuffer() override;
    std::uint32_t& sequenceNumber() override;
    ValueGeneratorState& sizeGenerator() override;
    ValueGeneratorState& delayGenerator() override;
    ContentGeneratorState& contentGenerator() override;
    platform::UniqueFd& sourceFile() override;
    std::int32_t& delayCarryMs() override;
    std::uint8_t& sendAllowed() override;
    std::uint32_t& firstDataTime() override;
    // One receive into the first receive buffer, parsed with the Generator-mode variant.
    PeerReceive receivePending(int& error) override;
    void releaseSlot() override;
    // The socket stays open for the receive thread's end sequence, which closes it.
    void releaseClosed() override;
    void report(const char* line) override;
    void setGeneratorFailed(bool failed) override;

private:
    int m_n;
    ReceiverContext& m_ctx;
};
