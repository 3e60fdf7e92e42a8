// The plain data an automation command handler acts on, all of its own, for tests and the
// handlers' fuzz target. Test code only.
#pragma once
#include <arpa/inet.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/interfaces/InterfaceSource.h"
#include "services/AutomationCommands.h"

namespace fmtest {

// One interface "eth9" with 192.0.2.7 and 2001:db8::7.
class OneInterface final : public InterfaceSource {
public:
    bool list(std::vector<SystemInterface>& out) const override {
        SystemInterface i;
        i.name = "eth9";
        i.index = 9;
        in_addr a{};
        ::inet_pton(AF_INET, "192.0.2.7", &a);
        i.ipv4.push_back(a);
        in6_addr b{};
        ::inet_pton(AF_INET6, "2001:db8::7", &b);
        i.ipv6.push_back(b);
        out.push_back(i);
        return true;
    }
};

// A zeroed block (senders' fixed size 1,460), runtime records and row states.
struct HandlerData {
    std::unique_ptr<ContextBlock> context = std::make_unique<ContextBlock>();
    std::array<SenderRuntimeRecord, kConnectionCount> senderRecords{};
    std::array<ReceiverRuntimeRecord, kConnectionCount> receiverRecords{};
    std::array<AddressRowState, kConnectionCount> senderRows;
    std::array<AddressRowState, kConnectionCount> receiverRows;
    std::array<std::int32_t, kConnectionCount> senderState{};
    std::array<std::uint8_t, kConnectionCount> receiverFlag{};
    OneInterface interfaces;
    AutomationData data{*context,  senderRecords, receiverRecords, senderRows, receiverRows,
                        senderState, receiverFlag, interfaces,      false};
    HandlerData() {
        std::memset(context.get(), 0, sizeof(ContextBlock));
        for (ConnectionConfig& c : context->sender) c.generator.size.fixed = 1460;
    }
};

}  // namespace fmtest
