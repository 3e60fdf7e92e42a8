#include "engine/pacing/SendLoops.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "common/Trace.h"
#include "core/ConnectionKind.h"
#include "core/FlowmillApp.h"
#include "core/Laws.h"
#include "engine/pacing/CRateRegulator.h"
#include "engine/base/DeadlineWait.h"
#include "engine/base/WinsockErrors.h"
#include "engine/net/RttHeader.h"
#include "engine/pacing/SendLoopSettings.h"
#include "engine/pacing/SendSide.h"
#include "platform/Clock.h"

namespace {

constexpr int kWsaConnReset = Wsa::kConnectionReset;
constexpr int kWsaNoBufs = Wsa::kNoBufferSpace;
constexpr int kMaxZeroDraws = 100000;  // a law that only gives 0 must not hold the thread
// Room of one datagram in a batch: larger ones (beyond a jumbo frame) are sent on their own.
constexpr std::size_t kBatchSlotBytes = 9216;

// Whole bytes of a drawn volume. A draw at or beyond 2^64 bytes means "send until stopped": it
// is held at the largest volume, where converting it to an integer would overflow.
double wholeVolume(double drawn) {
    constexpr double kLargestVolume = 18446744073709551616.0;  // 2^64
    if (!(drawn > 0.0)) return 0.0;
    return drawn >= kLargestVolume ? kLargestVolume : std::trunc(drawn);
}


// The texts of a routine. Arguments: `timeout` the connection number, the packets sent and 0;
// `waitFailed` and `sendFailed` the Winsock number and the connection number (a format uses the
// arguments it names).
struct RoutineTexts {
    const char* name;
    const char* timeout;
    const char* waitFailed;
    const char* sendFailed;
};

// How one packet's data was made ready.
enum class Fill { Send, Skip };

class Loop;

// What sets one routine apart from the others; one row per routine, in SendRoutine order.
struct RoutineBehaviour {
    RoutineTexts texts;
    bool (Loop::*setUp)();
    bool (Loop::*more)() const;                           // the loop test, besides the run flag
    Fill (Loop::*fill)(std::uint8_t* data, std::int32_t& size);
    void (Loop::*book)(std::int32_t size, std::size_t total);  // a packet sent whole
    bool countsTotalSent;     // the echo's total counts this routine's bytes
    bool repeats;             // runs its loops with an idle time between them
    bool sleepsBetween;       // paces with a plain sleep (no echo drain)
    bool resetEndsUdp;        // a UDP reset ends the routine whatever the setting
    bool stopsBrokenTcp;      // a broken stream stops the sender's run
    bool headerInAutomatic;   // keeps the RTT header in the Automatic mode
    const char* noBufferTrace;  // sender's trace of a full buffer (null: none), of the
    bool noBufferNamesError;    // error and connection numbers, or of the connection alone
};

const RoutineBehaviour& behaviourOf(SendRoutine r);

bool traceOn(std::int32_t level) { return FlowmillTrace().enabled(level); }

class Loop {
public:
    Loop(SendRoutine routine, SendSide& side, bool automaticMode)
        : m_how(behaviourOf(routine)), m_side(side), m_n(side.connection()), m_set(side.settings()), m_cfg(m_set.row),
          m_automatic(automaticMode) {}

    RoutineEnd run();

private:
    friend const RoutineBehaviour& behaviourOf(SendRoutine r);
    bool setUpLaw();
    bool setUpGenerator();
    bool setUpFile();
    // Datagrams held for a batch count as sent for the loop tests; they are booked when they leave.
    bool moreLaw() const { return m_sent + m_heldData < m_volume; }
    bool moreGenerator() const { return m_packets + m_held < m_packetLimit; }
    bool moreFile() const { return !m_eof; }
    Fill fillLaw(std::uint8_t* data, std::int32_t& size);
    Fill fillGenerator(std::uint8_t* data, std::int32_t& size);
    Fill fillFile(std::uint8_t* data, std::int32_t& size);
    void bookLaw(std::int32_t size, std::size_t total);
    void bookGenerator(std::int32_t size, std::size_t total);
    void bookFile(std::int32_t size, std::size_t total);

    void setUpRegulator();
    // One packet; false when the routine must end, with m_result set.
    bool packet();
    // Sends the packet of `size` data bytes; false ends the routine.
    bool sendAndBook(std::int32_t size, std::uint32_t events);
    // Adds the packet of `size` data bytes to the batch, its RTT header taken now.
    void hold(std::int32_t size, std::uint32_t events);
    // Sends the held datagrams and books those that left; false ends the routine.
    bool flush();
    void book(std::int32_t size, std::size_t total);
    void setUpBatch();
    bool handleSendError(int error, std::size_t size);
    void pace(std::uint64_t startUs, std::int32_t size);
    bool loopTest();
    void reportLine(const char* fmt, ...);
    // A full send buffer: traced as the routine says, then 10 ms for the kernel to drain it.
    void waitForBufferSpace(int error);

    const RoutineBehaviour& m_how;
    SendSide& m_side;
    int m_n;
    SendLoopSettings& m_set;
    const ConnectionConfig& m_cfg;
    bool m_automatic;
    CRateRegulator m_reg;
    std::size_t m_header = 0;
    std::uint8_t* m_buf = nullptr;
    double m_volume = 0.0;
    double m_sent = 0.0;
    std::uint32_t m_packets = 0;
    std::uint32_t m_packetLimit = 0;
    bool m_eof = false;
    std::uint32_t m_pending = 0;  // socket events seen since the last pause
    bool m_paced = false;         // the packet already took its pause
    bool m_first = true;          // no packet was made yet
    int m_fillByte = -1;          // generator content the buffer holds, over m_filled bytes
    std::int32_t m_filled = 0;
    int m_result = 1;
    // The batch: datagrams that leave back to back, each in a slot of its own.
    unsigned m_batchLimit = 1;
    std::unique_ptr<std::uint8_t[]> m_slots;
    std::unique_ptr<mmsghdr[]> m_msgs;
    std::unique_ptr<iovec[]> m_iov;
    std::unique_ptr<std::int32_t[]> m_sizes;
    unsigned m_held = 0;       // datagrams in the batch, not yet booked
    double m_heldData = 0.0;   // their data bytes
};

void Loop::setUpBatch() {
    m_batchLimit = m_side.isUdp() ? m_side.batchLimit() : 1;
    if (m_batchLimit > kSendBatchDatagrams) m_batchLimit = kSendBatchDatagrams;
    if (m_batchLimit < 2) {
        m_batchLimit = 1;
        return;
    }
    m_slots = std::make_unique<std::uint8_t[]>(kBatchSlotBytes * m_batchLimit);
    m_msgs = std::make_unique<mmsghdr[]>(m_batchLimit);
    m_iov = std::make_unique<iovec[]>(m_batchLimit);
    m_sizes = std::make_unique<std::int32_t[]>(m_batchLimit);
}

void Loop::reportLine(const char* fmt, ...) {
    char line[TraceWriter::kLineBytes];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    m_side.report(line);
}

void Loop::waitForBufferSpace(int error) {
    if (!m_side.receiverSide() && m_how.noBufferTrace != nullptr) {
        if (m_how.noBufferNamesError) WriteTrace(TraceLevel::General, m_how.noBufferTrace, error, m_n);
        else WriteTrace(TraceLevel::General, m_how.noBufferTrace, m_n);
    }
    SleepMs(10);
}

void Loop::setUpRegulator() {
    const bool allowed = m_side.receiverSide() || m_set.unitary;
    if (!allowed) return;
    const GeneratorParameters& g = m_cfg.generator;
    std::int32_t window = m_set.regulatorWindowSeconds;
    window = window < 1 ? 1 : (window > 60 ? 60 : window);
    if (g.limitKbpsOn && g.limitKbps != 0) {
        const std::int32_t kbps = g.limitKbps < 8 ? 8 : g.limitKbps;
        m_reg.InitUs(kbps, window, g.adjustDelay, 0, m_set.binaryUnits, platform::NowUs());
    }
    const bool ppsAllowed = m_side.isUdp() || (!m_side.receiverSide() && IsSctp(m_cfg));
    if (g.limitPpsOn && g.limitPps != 0 && ppsAllowed) {
        const std::int32_t pps = g.limitPps < 1 ? 1 : g.limitPps;
        m_reg.InitUs(pps, window, 1, 1, m_set.binaryUnits, platform::NowUs());
    }
    m_side.storeRegulator(m_reg);
}

bool Loop::setUpLaw() {
    for (std::size_t i = 0; i < kSendBufferBytes; ++i) m_buf[i] = static_cast<std::uint8_t>(i);
    const LawRecord& law = m_set.volumeLaw;
    double drawn = 0.0;
    for (int i = 0; i < kMaxZeroDraws && drawn == 0.0; ++i) drawn = SampleLaw(law);
    if (drawn == 0.0) {
        WriteTrace(TraceLevel::General, "Fmill:%s law %d draws only 0 for cnx %d", m_how.texts.name, law.kind, m_n + 1);
        return false;
    }
    m_volume = wholeVolume(drawn);
    WriteTrace(TraceLevel::Detail, "Fmill:SendWithLaw %f bytes for cnx %d", m_volume, m_n);
    m_side.setVolumes(m_volume, m_volume);
    return true;
}

bool Loop::setUpGenerator() {
    if (!m_side.startEchoReceiver()) {
        WriteTrace(TraceLevel::General, "Fmill:SendWithGenerator FAILED TO START THE RECEIVER THREAD for cnx %d cause %d/%d",
                   m_n + 1, errno, errno);
        return false;
    }
    const GeneratorParameters& g = m_cfg.generator;
    m_packetLimit = g.packetsNumber == 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(g.packetsNumber);
    WriteTrace(TraceLevel::PerPacket, "Fmill:SendWithGenerator %d packets for cnx %d", static_cast<int>(m_packetLimit), m_n);
    m_side.setVolumes(-1.0, -1.0);
    return true;
}

bool Loop::setUpFile() {
    const off_t size = ::lseek(m_side.sourceFile(), 0, SEEK_END);
    ::lseek(m_side.sourceFile(), 0, SEEK_SET);
    const double fileBytes = size > 0 ? static_cast<double>(size) : 0.0;
    const std::int32_t loops = m_cfg.generator.loopCount;
    m_volume = loops > 0 ? fileBytes * loops : fileBytes;
    m_side.setVolumes(m_volume, m_volume);
    return true;
}

bool Loop::loopTest() { return m_side.running() && (this->*m_how.more)(); }

RoutineEnd Loop::run() {
    m_buf = m_side.sendBuffer();
    {
        const bool regulated = m_side.receiverSide() || m_set.unitary;
        const bool ppsAllowed = m_side.isUdp() || (!m_side.receiverSide() && IsSctp(m_cfg));
        RaiseAndStoreRunValues(m_set, m_side.receiverSide() ? Side::Receiver : Side::Sender, m_n, regulated,
                               regulated && ppsAllowed);
    }
    setUpRegulator();
    const bool rtt = m_cfg.generator.rttOption != 0 && (m_how.headerInAutomatic || !m_automatic);
    m_header = rtt ? kRttHeaderBytes : 0;
    if (!(this->*m_how.setUp)()) return RoutineEnd::Failed;
    setUpBatch();

    std::int32_t loopsLeft = m_cfg.generator.loopCount;
    const std::int32_t loopIdleMs = m_cfg.generator.loopIdleSeconds * 1000;
    for (;;) {
        while (loopTest()) {
            if (!packet()) {
                if (m_held != 0) flush();  // what was made before the end still leaves, and is counted
                return m_result != 0 ? RoutineEnd::Completed : RoutineEnd::Failed;
            }
        }
        // A stop or the end of the traffic: the batch leaves before the routine ends or idles.
        if (m_held != 0 && !flush()) return RoutineEnd::Failed;
        if (!m_how.repeats) return RoutineEnd::Completed;
        if (--loopsLeft < 1 || !m_side.running()) break;
        m_side.idleBetweenLoops(loopIdleMs);
        if (!m_side.running() || !m_side.reopenSourceFile()) break;
        m_eof = false;
    }
    return m_side.running() ? RoutineEnd::Completed : RoutineEnd::Failed;
}

bool Loop::packet() {
    const std::uint64_t start = platform::NowUs();
    if (std::exchange(m_first, false) && m_reg.IsActive(1)) {
        // The rate counts from the first packet: time spent getting ready is no debt to pay in a burst.
        m_reg.RestartUs(start);
    }
    const std::int32_t hdr = static_cast<std::int32_t>(m_header);
    const std::int32_t room = static_cast<std::int32_t>(kSendBufferBytes) - hdr;
    std::int32_t size;
    m_paced = false;
    if (m_reg.IsActive(1) && m_reg.GetAdjustMode() == 0) {
        const std::uint32_t maxSize = m_set.maxPacketSize > 0 ? static_cast<std::uint32_t>(m_set.maxPacketSize) : 1460u;
        const std::uint32_t allowed = m_reg.GetVolume(maxSize, static_cast<std::uint32_t>(start / 1000u));
        size = static_cast<std::int32_t>(allowed > static_cast<std::uint32_t>(room) ? room : allowed);
        if (size != 0 && hdr != 0) {
            size -= hdr;
            if (size < 1) size = hdr;
        }
        if (size == 0) {
            // Ahead of the rate: what the batch holds was due and leaves now.
            if (m_held != 0 && !flush()) return false;
            if (m_side.running()) pace(start, 0);
            return m_result != 0;
        }
    } else {
        // A size below the record's least is refused before any arithmetic on it (one from a
        // crafted file would overflow); a size above the send buffer is clamped below.
        size = m_side.packetSize();
        if (size < GeneratorLimits::kMinSize) {
            WriteTrace(TraceLevel::General, "Fmill:Packet size %d invalid for cnx %d", size, m_n);
            m_result = 0;
            return false;
        }
        size -= hdr;
    }
    if (size <= 0) {
        WriteTrace(TraceLevel::General, "Fmill:Packet size %d invalid for cnx %d", size, m_n);
        m_result = 0;
        return false;
    }
    if (size > room) size = room;  // what the send buffer holds
    std::uint8_t* data = m_buf + m_header;

    if ((this->*m_how.fill)(data, size) == Fill::Skip) return true;

    std::uint32_t events = 0;
    if (m_side.permission(events)) {
        if (m_batchLimit > 1 && static_cast<std::size_t>(size) + m_header <= kBatchSlotBytes) {
            hold(size, events);
        } else {
            if (m_held != 0 && !flush()) return false;
            if (!sendAndBook(size, events)) return false;
        }
    }
    if (!m_paced && m_side.running()) pace(start, size);
    return m_result != 0;
}

Fill Loop::fillLaw(std::uint8_t*, std::int32_t& size) {
    const double sent = m_sent + m_heldData;
    if (sent + size > m_volume) size = static_cast<std::int32_t>(m_volume - sent);
    return Fill::Send;
}

Fill Loop::fillGenerator(std::uint8_t* data, std::int32_t& size) {
    const std::uint8_t c = m_side.packetContent();
    // The buffer keeps the last fill: only a new byte or a longer packet is filled again.
    if (c != m_fillByte || size > m_filled) {
        std::memset(data, c, static_cast<std::size_t>(size));
        m_fillByte = c;
        m_filled = size;
    }
    if (traceOn(TraceLevel::Detail))
        WriteTrace(TraceLevel::Detail, "Fmill:SendWithGenerator packet filled with char x%x (%c) for cnx %d", c, c, m_n);
    return Fill::Send;
}

Fill Loop::fillFile(std::uint8_t* data, std::int32_t& size) {
    const ssize_t got = ::read(m_side.sourceFile(), data, static_cast<std::size_t>(size));
    if (got <= 0) {
        if (got < 0) WriteTrace(TraceLevel::General, "Fmill:Read file cnx %d failed %d", m_n, errno);
        m_eof = true;
        return Fill::Skip;
    }
    if (traceOn(TraceLevel::Detail))
        WriteTrace(TraceLevel::Detail, "Fmill:Read file %d bytes for cnx %d", static_cast<int>(got), m_n);
    size = static_cast<std::int32_t>(got);
    if (m_side.receiverSide()) WriteTrace(TraceLevel::General, "Packet of file. Packet size %d for cnx %d", size, m_n);
    return Fill::Send;
}

bool Loop::sendAndBook(std::int32_t size, std::uint32_t events) {
    if (m_header != 0) {
        WriteRttHeader(m_buf, RttHeader{m_side.rttMagic(), m_side.takeSequence(), platform::NowMs(),
                                        static_cast<std::uint16_t>(size)});
    }
    const std::size_t total = static_cast<std::size_t>(size) + m_header;
    for (;;) {
        int error = 0;
        std::size_t stoppedAfter = 0;
        const SendOutcome out = m_side.sendPacket(m_buf, total, error, stoppedAfter);
        if (out == SendOutcome::Done) break;
        if (out == SendOutcome::Stopped) {  // the loop test ends the routine
            // The peer gets the part of the packet a stream already took: it counts as sent.
            if (stoppedAfter != 0) {
                m_side.bookSent(static_cast<std::int32_t>(stoppedAfter));
                if (m_how.countsTotalSent) m_side.addTotalSent(stoppedAfter);
            }
            return true;
        }
        if (out == SendOutcome::Timeout) {
            reportLine(m_how.texts.timeout, m_n + 1, static_cast<int>(m_packets), 0);
            m_result = 0;
            return false;
        }
        if (out == SendOutcome::WaitFailed) {
            reportLine(m_how.texts.waitFailed, error, m_n + 1);
            m_result = 0;
            return false;
        }
        if (error == kWsaNoBufs) {
            waitForBufferSpace(error);
            if (!m_side.running()) return true;
            continue;
        }
        if (!handleSendError(error, total)) {
            if (m_side.receiverSide())
                WriteTrace(TraceLevel::General, "Fmill:WsaSend failed cause %d on cnx %d ", error, m_n);
            m_result = 0;
            return false;
        }
        break;  // a UDP reset that is ignored counts as sent
    }
    m_pending |= events;
    book(size, total);
    return true;
}

void Loop::book(std::int32_t size, std::size_t total) {
    m_side.bookSent(static_cast<std::int32_t>(total));
    (this->*m_how.book)(size, total);
}

void Loop::hold(std::int32_t size, std::uint32_t events) {
    const unsigned i = m_held;
    std::uint8_t* slot = m_slots.get() + std::size_t{i} * kBatchSlotBytes;
    if (m_header != 0) {
        WriteRttHeader(slot, RttHeader{m_side.rttMagic(), m_side.takeSequence(), platform::NowMs(),
                                       static_cast<std::uint16_t>(size)});
    }
    std::memcpy(slot + m_header, m_buf + m_header, static_cast<std::size_t>(size));
    m_iov[i] = iovec{slot, static_cast<std::size_t>(size) + m_header};
    m_msgs[i] = mmsghdr{};
    m_msgs[i].msg_hdr.msg_iov = &m_iov[i];
    m_msgs[i].msg_hdr.msg_iovlen = 1;
    m_sizes[i] = size;
    ++m_held;
    m_heldData += size;
    m_pending |= events;  // they reach the pause that sends the batch
}

bool Loop::flush() {
    const unsigned count = m_held;
    unsigned done = 0;
    // Books datagrams [done, done + k) as sent, in their order.
    const auto bookLeft = [&](unsigned k) {
        for (unsigned j = done; j < done + k; ++j) {
            m_heldData -= m_sizes[j];
            --m_held;
            book(m_sizes[j], m_iov[j].iov_len);
        }
        done += k;
    };
    const auto drop = [&] {  // what did not leave is not counted
        m_held = 0;
        m_heldData = 0.0;
    };
    while (done < count) {
        unsigned sent = 0;
        int error = 0;
        const SendOutcome out = m_side.sendBatch(&m_msgs[done], count - done, sent, error);
        if (sent > count - done) sent = count - done;
        bookLeft(sent);
        if (out == SendOutcome::Done) continue;
        if (out == SendOutcome::Stopped) break;  // the loop test ends the routine
        if (out == SendOutcome::Timeout) {
            reportLine(m_how.texts.timeout, m_n + 1, static_cast<int>(m_packets), 0);
            drop();
            m_result = 0;
            return false;
        }
        if (out == SendOutcome::WaitFailed) {
            reportLine(m_how.texts.waitFailed, error, m_n + 1);
            drop();
            m_result = 0;
            return false;
        }
        if (error == kWsaNoBufs) {
            waitForBufferSpace(error);
            if (!m_side.running()) break;
            continue;
        }
        if (!handleSendError(error, m_iov[done].iov_len)) {
            if (m_side.receiverSide())
                WriteTrace(TraceLevel::General, "Fmill:WsaSend failed cause %d on cnx %d ", error, m_n);
            drop();
            m_result = 0;
            return false;
        }
        bookLeft(1);  // a UDP reset that is ignored counts as sent
    }
    drop();
    return true;
}

void Loop::bookLaw(std::int32_t size, std::size_t total) {
    m_side.reduceRemaining(size);
    m_sent += size;
    m_side.addTotalSent(total);
    if (traceOn(TraceLevel::PerPacket))
        WriteTrace(TraceLevel::PerPacket, "Fmill:SendWithLaw %f bytes sent for cnx %d", m_sent, m_n);
}

void Loop::bookGenerator(std::int32_t, std::size_t total) {
    ++m_packets;
    m_side.addTotalSent(total);
    if (traceOn(TraceLevel::PerPacket))
        WriteTrace(TraceLevel::PerPacket, "Fmill:SendWithGenerator %d packets sent for cnx %d", static_cast<int>(m_packets),
                   m_n);
}

void Loop::bookFile(std::int32_t size, std::size_t) { m_side.reduceRemaining(size); }

// True when the error lets the routine go on (an ignored UDP reset).
bool Loop::handleSendError(int error, std::size_t) {
    const bool senderSide = !m_side.receiverSide();
    if (error == kWsaConnReset && senderSide && !m_how.resetEndsUdp) {
        const int ignore = theApp.m_bIgnoreUdpReset;
        WriteTrace(TraceLevel::General, "#%2.2d Got WASCONNRESET proto %d bIgnore %d", m_n + 1, m_cfg.protocol, ignore);
        if (m_side.isUdp() && ignore != 0) return true;
        char line[TraceWriter::kLineBytes];
        FormatConnectionLine(line, sizeof line, "Fmill: ", error, m_n + 1);
        m_side.report(line);
        return false;
    }
    if (IsBrokenConnection(error)) {
        if (m_side.isTcp() && (m_side.receiverSide() || m_how.stopsBrokenTcp)) m_side.stopOnBrokenTcp();
        char line[TraceWriter::kLineBytes];
        FormatConnectionLine(line, sizeof line, "Fmill: ", error, m_n + 1);
        m_side.report(line);
        return false;
    }
    reportLine(m_how.texts.sendFailed, error, m_n + 1);
    return false;
}

void Loop::pace(std::uint64_t startUs, std::int32_t size) {
    m_paced = true;
    std::uint64_t now = platform::NowUs();
    const bool regulated = m_reg.IsActive(1);
    if (regulated) {
        const std::int32_t booked = size + (m_cfg.generator.rttOption ? static_cast<std::int32_t>(kRttHeaderBytes) : 0);
        m_reg.AddVolumeUs(startUs, static_cast<std::uint32_t>(booked), now);
    }
    // The set delay separates the starts of two packets: the time this one took is part of it.
    const bool byRegulator = regulated && m_reg.GetAdjustMode() != 0;
    const std::int64_t setDelayMs = byRegulator ? 0 : m_side.interPacketDelay();  // one draw per packet
    const auto delayAt = [&](std::uint64_t t) -> std::int64_t {
        if (byRegulator) return m_reg.GetDelayUs(t);
        const std::int64_t rest = setDelayMs * 1000 - static_cast<std::int64_t>(t - startUs);
        return rest > 0 ? rest : 0;
    };
    std::int64_t delay = delayAt(now);
    if (m_held != 0) {
        // The batch waits for the next packet only while that one is due at once: a pause, an
        // event to hand on, a full batch or the last packet sends it now.
        const bool keep = delay <= 0 && m_pending == 0 && m_held < m_batchLimit && loopTest();
        if (!keep) {
            if (!flush()) return;
            if (!m_side.running()) return;
            now = platform::NowUs();
            delay = delayAt(now);
        }
    }
    const std::uint32_t events = std::exchange(m_pending, 0u);
    if (!m_side.pace(delay, events, m_how.sleepsBetween)) {
        m_result = 0;
    }
}

const RoutineBehaviour& behaviourOf(SendRoutine r) {
    static const RoutineBehaviour kBehaviours[] = {
        {{"SendWithLaw", "Fmill:SendWithLaw timeout for Cnx %d",
          "Fmill:WaitForSingleObject (in WaitForStateSend) err is %d for Cnx %d",
          "Fmill:SendWithLaw WaitForSingleOject err is %d for Cnx %d"},
         &Loop::setUpLaw, &Loop::moreLaw, &Loop::fillLaw, &Loop::bookLaw,
         true, false, false, true, true, false, "Fmill:WsaSend failed cause WSAENOBUFS on cnx %d ", false},
        {{"SendWithGenerator", "Fmill:SendWithGenerator timeout for Cnx %d (LS %d RTT %d)",
          "Fmill:SendWithGenerator WaitForSingleObject WSAGetLastError %d for Cnx %d",
          "Fmill:WaitForSingleObject (in SendWithGenerator) err is %d for Cnx %d"},
         &Loop::setUpGenerator, &Loop::moreGenerator, &Loop::fillGenerator, &Loop::bookGenerator,
         true, false, true, false, false, true, nullptr, false},
        {{"SendWithFile", "Fmill:SendWithFile WaitForSingleOject timeoutfor Cnx %d",
          "Fmill:SendWithFile WaitForSingleOject WSAGetLastError %d for Cnx %d",
          "Fmill:WaitForSingleObject (in SendWithFile) err is %d for Cnx %d"},
         &Loop::setUpFile, &Loop::moreFile, &Loop::fillFile, &Loop::bookFile,
         false, true, false, false, false, true, "Fmill:WsaSend failed cause %d on cnx %d ", true},
    };
    return kBehaviours[static_cast<int>(r)];
}

}  // namespace

RoutineEnd RunSendRoutine(SendRoutine routine, SendSide& side, bool automaticMode) {
    Loop loop(routine, side, automaticMode);
    return loop.run();
}
