// Micro-benchmarks of what the send and receive paths run per packet: law draws, value
// generators, the RTT header codec and echo parser, and the per-second series writers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/Context.h"
#include "core/Laws.h"
#include "engine/sender/EchoParser.h"
#include "engine/sender/EchoSink.h"
#include "engine/net/RttHeader.h"
#include "engine/pacing/CRateRegulator.h"
#include "engine/receiver/ReceivePath.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/stats/RuntimeStats.h"
#include "engine/stats/SecondSeries.h"
#include "engine/pacing/ValueGenerators.h"

namespace {

// Each benchmark builds its input before the loop over `state`, so only the loop body is timed.
// Results that nothing reads go through DoNotOptimize, which keeps the compiler from dropping the
// work, while the echo parsers report into a sink that discards the data. The parser benchmarks
// stamp new sequence numbers into prebuilt messages inside the loop, so that small cost is part of
// their figures. Time is simulated or read once beforehand. The receive parser works on the global
// receiver context 0, which is why that benchmark resets it first.
LawRecord law(LawKind kind, double p1, double p2) {
    LawRecord l{};
    std::strcpy(l.name, "bench");
    l.kind = static_cast<std::int32_t>(kind);
    l.p1 = p1;
    l.p2 = p2;
    return l;
}

void BM_SampleLaw(benchmark::State& state) {
    // Kind 1 runs with the parameters 0.01 and 0, the other three kinds with 100 and 1000. The
    // range value is cast straight to LawKind, so DenseRange must stay in step with the
    // enumerators.
    const LawRecord l = law(static_cast<LawKind>(state.range(0)), state.range(0) == 1 ? 0.01 : 100.0,
                            state.range(0) == 1 ? 0.0 : 1000.0);
    for (auto _ : state) benchmark::DoNotOptimize(SampleLaw(l));
}
BENCHMARK(BM_SampleLaw)->ArgName("kind")->DenseRange(0, 3);

void BM_RandomDraw(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(RandomDraw());
}
BENCHMARK(BM_RandomDraw);

// The three generators of one packet: size, delay and content byte.
void BM_PacketValues(benchmark::State& state) {
    ContextBlock ctx = MakeDefaultContext();
    GeneratorParameters& g = ctx.sender[0].generator;
    const auto mode = static_cast<std::int32_t>(state.range(0));
    g.size.mode = g.delay.mode = g.content.mode = mode;
    // Declared outside the loop, so whatever a generator keeps in its state carries over from one
    // packet to the next.
    ValueGeneratorState size, delay;
    ContentGeneratorState content;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetPacketSize(g, size, ctx));
        benchmark::DoNotOptimize(GetInterPacketDelay(g, delay, ctx));
        benchmark::DoNotOptimize(GetPacketContent(g, content, ctx));
    }
}
BENCHMARK(BM_PacketValues)->ArgName("mode")->DenseRange(0, 3);

void BM_RttHeaderRoundTrip(benchmark::State& state) {
    std::uint8_t buf[kRttHeaderBytes];
    RttHeader h{RTT_MAGIC_SENDER, 0, 12345, 1446};
    for (auto _ : state) {
        // A new sequence number on each pass changes the bytes written, so the round trip cannot
        // be worked out once ahead of the loop.
        ++h.sequence;
        WriteRttHeader(buf, h);
        benchmark::DoNotOptimize(ReadRttHeader(buf));
    }
}
BENCHMARK(BM_RttHeaderRoundTrip);

class NullSink final : public EchoSink {
public:
    // Each reading is one millisecond after the last, starting at 1, so the parser sees time move
    // on without the cost of a system clock.
    std::uint32_t nowMs() override { return ++m_now; }
    void addJitter(std::uint32_t ms) override { m_sum += ms; }
    void addRtt(std::uint32_t ms) override { m_sum += ms; }
    void addSequenceError() override { ++m_sum; }
    void writeData(const std::uint8_t*, std::size_t) override {}
    bool headerSeen() override { return m_seen; }
    // The argument is ignored: the first call sets the flag for good, so headerSeen() is false
    // only until then.
    void markHeader(bool) override { m_seen = true; }

private:
    std::uint32_t m_now = 0;
    std::uint64_t m_sum = 0;
    bool m_seen = false;
};

// One echoed datagram of the given size, in sequence.
void BM_ParseUdpEcho(benchmark::State& state) {
    std::vector<std::uint8_t> gram(static_cast<std::size_t>(state.range(0)), 0x5A);
    EchoState st;
    NullSink sink;
    std::uint32_t seq = 0;
    for (auto _ : state) {
        // The length field is the datagram size less 14: 50 for 64 bytes, 1456 for 1470. A size
        // below 14 would wrap in the unsigned subtraction, and the buffer must also have room for
        // the whole header.
        WriteRttHeader(gram.data(), RttHeader{RTT_MAGIC_SENDER, seq++, 0, static_cast<std::uint16_t>(gram.size() - 14)});
        ParseUdpEcho(st, sink, 0, gram.data(), gram.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ParseUdpEcho)->Arg(64)->Arg(1470);

// The TCP echo stream in pieces that split the messages at varying places.
void BM_ParseTcpEcho(benchmark::State& state) {
    constexpr std::size_t kMessage = 1460;
    std::vector<std::uint8_t> stream(kMessage * 64, 0x5A);
    for (std::size_t i = 0; i < 64; ++i)
        WriteRttHeader(stream.data() + i * kMessage, RttHeader{RTT_MAGIC_SENDER, 0, 0, kMessage - 14});
    std::vector<std::uint8_t> room(kTcpEchoBufferBytes);
    EchoState st;
    // The state only points into `room`, so the buffer has to live as long as the state is parsed
    // with.
    st.tcpBuffer = room.data();
    NullSink sink;
    const std::size_t piece = static_cast<std::size_t>(state.range(0));
    std::uint32_t seq = 0;
    for (auto _ : state) {
        // Patches just the four sequence bytes at offset 4 of each header, in host byte order,
        // instead of writing the header again. The first pass stamps 1 to 64, the next 65 to 128,
        // so the stream stays in sequence across passes.
        for (std::size_t i = 0; i < 64; ++i) std::memcpy(stream.data() + i * kMessage + 4, &(++seq), 4);
        seq -= 64;
        // The 93440 bytes of the stream go in as 94 pieces of 1000 (the last has 440), 12 of 8192
        // or 2 of 65536. With 1000, the first cut falls 1000 bytes into message one and the second
        // 540 bytes into message two.
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            ParseTcpEcho(st, sink, 0, stream.data() + at, std::min(piece, stream.size() - at));
        }
        seq += 64;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_ParseTcpEcho)->Arg(1000)->Arg(8192)->Arg(65536);

// The receiver's TCP stream parser over reads of a given size: messages are parsed where they
// lie, only a message a read cuts in two is moved.
void BM_ParseTcpReceive(benchmark::State& state) {
    constexpr std::size_t kMessage = 1460;
    std::vector<std::uint8_t> stream(kMessage * 64, 0x5A);
    for (std::size_t i = 0; i < 64; ++i)
        WriteRttHeader(stream.data() + i * kMessage, RttHeader{RTT_MAGIC_SENDER, 0, 0, kMessage - 14});
    ReceiverContext& ctx = g_ReceiverContext[0];
    // The library may call this function several times, and each call numbers from 0 again, so
    // state left in the global context by an earlier call has to go. The working mode is set
    // afterwards so that it holds whatever the reset writes.
    ResetReceiverContext(ctx);
    ctx.workingMode = static_cast<std::int32_t>(ReceiverWorkingMode::Absorber);
    const std::size_t piece = static_cast<std::size_t>(state.range(0));
    std::uint32_t seq = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < 64; ++i, ++seq) std::memcpy(stream.data() + i * kMessage + 4, &seq, 4);
        // The stream ends on a message boundary, so a message cut by one read is completed by a
        // later read of the same pass.
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            const auto bytes = static_cast<std::uint32_t>(std::min(piece, stream.size() - at));
            ParseTcpRttStreamAt(0, stream.data() + at, bytes, 0);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_ParseTcpReceive)->Arg(1000)->Arg(8192)->Arg(65536);

// What the regulator costs a paced packet: its booking and the next delay, in microseconds.
void BM_RegulatorPace(benchmark::State& state) {
    CRateRegulator reg;
    std::uint64_t now = 1'000'000;
    reg.InitUs(100'000, 2, 1, 0, false, now);
    for (auto _ : state) {
        reg.AddVolumeUs(now, 1470, now);
        // The simulated clock moves by exactly the delay just returned, as if the sender had slept
        // for precisely that long, so no real waiting is timed.
        now += static_cast<std::uint64_t>(reg.GetDelayUs(now));
    }
}
BENCHMARK(BM_RegulatorPace);

void BM_VolumeSeriesAdd(benchmark::State& state) {
    static VolumeSeries series;
    std::uint32_t ms = 0;
    for (auto _ : state) {
        series.add(SecondOf(ms), 1460);
        ms += 3;  // a new second every 334 adds
    }
}
BENCHMARK(BM_VolumeSeriesAdd);

// What a send thread books per packet: the connection's sent series and record.
void BM_AddSentVolume(benchmark::State& state) {
    // One clock value serves all iterations, so neither reading the clock nor moving on to a new
    // second is part of the cost.
    const StatsClock clock = StatsNow();
    for (auto _ : state) AddSentVolume(0, 1460, clock);
}
BENCHMARK(BM_AddSentVolume);

void BM_AddReceiverReceivedVolume(benchmark::State& state) {
    const StatsClock clock = StatsNow();
    for (auto _ : state) AddReceiverReceivedVolume(0, 1460, clock);
}
BENCHMARK(BM_AddReceiverReceivedVolume);

void BM_RttSeriesAdd(benchmark::State& state) {
    static RttSeries series;
    std::uint32_t ms = 0;
    for (auto _ : state) {
        // The low three bits of the time give round trips of 0 to 7 ms in the repeating order 0,
        // 3, 6, 1, 4, 7, 2, 5.
        series.add(SecondOf(ms), ms & 7);
        ms += 3;
    }
}
BENCHMARK(BM_RttSeriesAdd);

}  // namespace
