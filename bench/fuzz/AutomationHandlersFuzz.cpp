// libFuzzer target for the automation command handlers: command records decoded as the server
// decodes a request body, run one after the other on page operations that only record, over a
// block and records of their own; and the other procedures on a fake program. No '/' reaches
// a path field, so the files a command may create stay in the fuzzer's folder.
#include "HandlerData.h"
#include "automation/AutomationCodes.h"
#include "automation/RpcWire.h"
#include "engine/interfaces/InterfaceSource.h"
#include "services/AutomationCommands.h"
#include "services/AutomationServer.h"

#include <arpa/inet.h>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using Data = fmtest::HandlerData;

// What both page fakes share. Bits of the input's flags byte pick the outcomes: bit 0 makes
// loadContext return an error text, bit 1 makes an export fail. The subclasses and FakeServer read
// higher bits of the same byte, so each outcome varies on its own.
template <class Base>
class FakeSide : public Base {
public:
    FakeSide(Data& d, std::uint8_t flags) : m_d(d), m_flags(flags) {}
    bool waitPagesReady() override { return true; }
    // True for the first 19 calls, false from the 20th on, so a handler that loops while pause()
    // holds comes to an end. The count runs across all records of one input, not per command.
    bool pause() override { return ++m_pauses < 20; }
    std::string loadContext(const std::string&, bool) override { return (m_flags & 1) ? "load failed" : ""; }
    void setupColumns() override {}
    void refreshInterface(int) override {}
    void fillView() override {}
    bool exportRunning() override { return m_exporting; }
    std::int32_t lastExportResult() override { return (m_flags & 2) ? 3 : 0; }
    // With bit 1 set the export never counts as running and lastExportResult() gives 3; otherwise
    // it runs until exportStop().
    void exportStart() override { m_exporting = (m_flags & 2) == 0; }
    void exportStop() override { m_exporting = false; }
    void setExportState(int) override {}
    void selectProtocol(int, int) override {}

    Data& m_d;
    std::uint8_t m_flags;
    bool m_exporting = false;
    int m_pauses = 0;
};

class FakeSender final : public FakeSide<SenderPageOps> {
public:
    using FakeSide::FakeSide;
    void unitaryMode() override {}
    void showAddress(int cnx, const std::string& host) override {
        // at() throws on an index outside the rows, and nothing here catches it, so a handler
        // passing a bad connection number stops the fuzzer instead of writing past the array.
        m_d.senderRows.at(static_cast<std::size_t>(cnx)).m_bAddressUnusable = host.empty() ? 1 : 0;
    }
    void showPort(int, std::int32_t) override {}
    void setPingMode(int, bool) override {}
    void setRunDuration(int, std::int32_t) override {}
    // With bit 2 set only even connections can start: 2 is startable, 3 is not. This gives
    // commands over several connections a mixed outcome.
    bool isStartable(int cnx) override { return (m_flags & 4) == 0 || cnx % 2 == 0; }
    int startStopConnection(int cnx) override {
        SenderRuntimeRecord& r = m_d.senderRecords.at(static_cast<std::size_t>(cnx));
        r.running = r.running ? 0 : 1;
        return 0;
    }
    void refreshConnection(int) override {}
    void stopAll() override {
        for (SenderRuntimeRecord& r : m_d.senderRecords) r.running = 0;
    }
};

class FakeReceiver final : public FakeSide<ReceiverPageOps> {
public:
    using FakeSide::FakeSide;
    bool receiving() override { return m_on; }
    void updateFromConfig() override {}
    void checkConnection(int) override {}
    void selectMode(int, int) override {}
    void startReceiver() override {
        m_on = true;
        // With bit 3 set, connections 0, 3, 6 and so on are marked as failed to start and the
        // others as started; without it each one starts.
        for (std::size_t n = 0; n < kConnectionCount; ++n) m_d.receiverRecords[n].startOk = (m_flags & 8) && n % 3 == 0 ? 0 : 1;
    }
    void stopReceiver() override { m_on = false; }
    void updateViewRowStates() override {}

    bool m_on = false;
};

// Answers from bits 4 to 6 of the flags: 4 means not started, 5 that a connection runs, 6 that
// stopping file reception gives 5. waitStarted() never blocks; it repeats started().
class FakeServer final : public ServerOps {
public:
    explicit FakeServer(std::uint8_t flags) : m_flags(flags) {}
    bool started() override { return (m_flags & 16) == 0; }
    bool waitStarted() override { return started(); }
    bool anyConnectionRuns() override { return (m_flags & 32) != 0; }
    std::int32_t stopFileReceiving() override { return (m_flags & 64) ? 5 : 0; }
    void enterOrLeaveScenario(bool, bool) override {}
    std::int32_t mainWindow() override { return 1234; }

private:
    std::uint8_t m_flags;
};

// Traps when no zero byte lies anywhere in the array, that is, when reading the field as a C
// string would run past its end.
template <std::size_t N>
void checkText(const char (&field)[N]) {
    if (std::memchr(field, '\0', N) == nullptr) __builtin_trap();
}

}  // namespace

// Byte 0: the fakes' behaviour; then records of 1 + sizeof(AutomationCommand) bytes each (the
// first byte picks the procedure), the last one zero-padded; at most 4 records.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Set up once per process. If the folder can't be made or entered, every input is skipped, as
    // a command might otherwise create files in the current folder.
    static const bool inFolder = [] {
        char base[] = "/tmp/fuzz-handlers-XXXXXX";
        return ::mkdtemp(base) != nullptr && ::chdir(base) == 0;
    }();
    if (!inFolder || size < 1) return 0;
    const std::uint8_t flags = data[0];
    // Built anew for each input: records of one input see the state left by earlier ones, but no
    // input depends on the one before, so a crash replays from its own bytes.
    Data d;
    FakeSender sender(d, flags);
    FakeReceiver receiver(d, flags);
    FakeServer server(flags);
    constexpr std::size_t kRecord = 1 + sizeof(AutomationCommand);
    for (std::size_t pos = 1, n = 0; pos < size && n < 4; pos += kRecord, ++n) {
        const std::uint8_t which = data[pos];
        std::array<std::uint8_t, sizeof(AutomationCommand)> body{};
        // The last record may be short, even just its procedure byte, in which case 0 bytes are
        // copied and the body stays all zero.
        std::memcpy(body.data(), data + pos + 1, std::min(body.size(), size - pos - 1));
        // Must come before the decoding, or a '/' would reach the command's texts. The first four
        // bytes keep theirs; body[4], used as a plain number below, is read after the change, so
        // 47 arrives there as 95.
        std::replace(body.begin() + 4, body.end(), std::uint8_t{'/'}, std::uint8_t{'_'});
        const AutomationCommand command = rpcwire::decodeCommand(body);
        AutomationResult result;
        // The last three procedures don't take the result, so it must start as zeros for the text
        // checks below to hold.
        std::memset(&result, 0, sizeof result);
        std::int32_t value = 0;
        switch (which % 5) {
        case 0: value = ExecuteSenderCommand(sender, d.data, command, result); break;
        case 1: value = ExecuteReceiverCommand(receiver, d.data, command, result); break;
        case 2: value = IsFMV2ReadyToExecuteScenario(server); break;
        case 3: value = PrepareFMV2ForExecution(server, command.code, static_cast<std::int32_t>(body[4])); break;
        default: value = RegisterReruzozizWindow(server, command.code, static_cast<std::int32_t>(body[4] & 1)); break;
        }
        (void)value;
        // Checked after each record, so a trap points at the command that left the text
        // unterminated.
        checkText(result.status);
        checkText(result.message);
    }
    // The configuration texts are checked once, after the last record, since the commands share
    // one context.
    for (const ConnectionConfig& c : d.context->sender) {
        checkText(c.address);
        checkText(c.fileName);
        checkText(c.interfaceName);
    }
    for (const ConnectionConfig& c : d.context->receiver) {
        checkText(c.address);
        checkText(c.fileName);
    }
    return 0;
}
