#include "core/CommandLine.h"

#include "common/Trace.h"
#include "core/ContextFile.h"
#include "core/FlowmillApp.h"
#include "platform/AbsolutePath.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::string_view kContextOption = "-CONTEXT:";

// Indexes of the option table, in the order its effects apply; 0..15 are "-S01".."-S16".
constexpr std::size_t kSAll = 16;
constexpr std::size_t kSAutomatic = 17;
constexpr std::size_t kStop = 18;
constexpr std::size_t kUnload = 19;
constexpr std::size_t kContext = 20;  // handled on its own, before the others act
constexpr std::size_t kReceiver = 21;
constexpr std::size_t kFromAutomation = 22;
constexpr std::size_t kOptionCount = 23;

constexpr std::array<std::string_view, kOptionCount> kOptions = {
    "-S01", "-S02", "-S03", "-S04", "-S05", "-S06", "-S07", "-S08", "-S09", "-S10", "-S11", "-S12",
    "-S13", "-S14", "-S15", "-S16", "-SALL", "-SAUTOMATIC", "-STOP", "-UNLOAD", kContextOption, "-R",
    "-FROMAUTOMATION"};

// Position and length of the first double quote in `s`, or npos.
std::pair<std::size_t, std::size_t> findQuote(std::string_view s, bool utf8) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (const std::size_t n = quoteLength(s.substr(i), utf8)) return {i, n};
    }
    return {std::string_view::npos, 0};
}

// `text` without one pair of enclosing double quotes, plain or typographic.
std::string_view unquoted(std::string_view text) {
    const bool utf8 = isUtf8(text);
    const std::size_t open = quoteLength(text, utf8);
    if (open == 0) return text;
    std::string_view inner = text.substr(open);
    const auto [pos, len] = findQuote(inner, utf8);
    return pos == std::string_view::npos ? inner : inner.substr(0, pos);
}

std::string joined(const std::vector<std::string>& args, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += ' ';
        out += args[i];
    }
    return out;
}

// The path of "-CONTEXT:" at args[index]: the rest of its token, or a quoted path that may
// run over the following arguments up to the closing quote; `last` is the last argument used.
std::string contextPath(const std::vector<std::string>& args, std::size_t index, std::size_t& last) {
    last = index;
    const std::string_view token = args[index];
    const std::string_view rest = token.substr(dashLength(token, isUtf8(token)) + kContextOption.size() - 1);
    const bool utf8 = isUtf8(rest);
    const std::size_t open = quoteLength(rest, utf8);
    if (open == 0) return std::string(rest);
    std::string piece(rest.substr(open));
    for (std::size_t end = index;; ++end) {
        const auto [pos, len] = findQuote(piece, utf8);
        if (pos != std::string::npos) {
            last = end;
            return piece.substr(0, pos);
        }
        if (end + 1 >= args.size()) break;
        piece += ' ' + args[end + 1];
    }
    // No closing quote: the rest of this argument alone.
    return std::string(rest.substr(open));
}

// A context path longer than the start-up's path member: a cut one would name another file,
// so it is refused, once, in the system log (a start with a context given reports there).
void refuseLongContextPath(std::size_t length, bool report) {
    if (report) MyReportEvent(ContextPathTooLongText(length).c_str());
}

}  // namespace

void CFlowmillApp::ParseCommandLineOptions(const std::vector<std::string>& arguments, bool reportRefusals) {
    if (arguments.empty()) return;
    m_bOptionsGiven = 1;
    std::array<bool, kOptionCount> given{};

    // Options are whole arguments, so a path that merely contains "-R" or "-S05" sets nothing.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string plain = plainTypography(arguments[i]);
        if (plain.starts_with(kContextOption)) {
            if (given[kContext]) continue;
            given[kContext] = true;
            WriteTrace(TraceLevel::General, "Context File: %s", joined(arguments, 0, arguments.size()).c_str());
            std::size_t last = i;
            const std::string path = platform::absolutePath(contextPath(arguments, i, last));
            m_bContextGiven = 1;
            if (path.size() <= kContextPathMax) std::memcpy(m_StartupContext, path.c_str(), path.size() + 1);
            else refuseLongContextPath(path.size(), reportRefusals);
            i = last;  // the arguments of a quoted path are no options
            continue;
        }
        const auto it = std::find(kOptions.begin(), kOptions.end(), plain);
        if (it != kOptions.end()) given[static_cast<std::size_t>(it - kOptions.begin())] = true;
    }
    const bool anyOption = std::find(given.begin(), given.end(), true) != given.end();

    for (std::size_t n = 0; n < kOptionCount; ++n) {
        if (!given[n]) continue;
        if (n < kSAll) {
            m_bStartSenderCnx[n] = 1;
            continue;
        }
        switch (n) {
        case kSAll:
            m_bStartSenderCnx.fill(1);
            m_bStartAutomatic = 0;
            m_bContextGiven = 1;
            break;
        case kSAutomatic:
            m_bStartAutomatic = 1;
            m_bContextGiven = 1;
            m_bStartSenderCnx.fill(0);
            break;
        case kStop:
            m_bStopRequested = 1;
            break;
        case kUnload:
            m_bUnload = 1;
            break;
        case kReceiver:
            m_bStartReceiver = 1;
            break;
        case kFromAutomation:
            m_bFromAutomation = 1;
            break;
        default:
            break;
        }
    }
    if (anyOption) return;

    // No option at all: the arguments are one context path, kept as given (Linux paths are
    // case-sensitive); a shell-less caller may have split it at its blanks. One too long for the
    // start-up is refused as "-CONTEXT:" refuses it.
    std::string path = platform::absolutePath(std::string(unquoted(joined(arguments, 0, arguments.size()))));
    if (path.size() <= kContextPathMax) m_CommandLineContext = std::move(path);
    else refuseLongContextPath(path.size(), reportRefusals);
    m_bContextGiven = 1;
    m_bOptionsGiven = 0;
}

bool commandLineLetsStartGoOn(const CFlowmillApp& app) {
    const bool anySender = std::any_of(app.m_bStartSenderCnx.begin(), app.m_bStartSenderCnx.end(),
                                       [](std::uint8_t f) { return f != 0; });
    return app.m_bUnload || app.m_bStopRequested || app.m_bStartReceiver || app.m_bStartAutomatic ||
           app.m_bContextGiven || app.m_bFromAutomation || anySender;
}
