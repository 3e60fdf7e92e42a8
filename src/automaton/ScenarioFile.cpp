#include "automaton/ScenarioFile.h"

#include "automaton/ScenarioConversion.h"
#include "automaton/ScenarioFileHeader.h"
#include "platform/RegularFile.h"
#include "platform/ReplacingFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace reruzoziz {

namespace {

std::string fieldText(const char* field, std::size_t width) { return std::string(field, strnlen(field, width)); }

// The results options refuse a longer name; should one come here all the same, it ends before a
// whole character rather than inside one.
template <std::size_t N>
void setField(char (&field)[N], const std::string& text) {
    std::size_t len = std::min(text.size(), N - 1);
    if (len < text.size())
        while (len > 0 && (static_cast<unsigned char>(text[len]) & 0xC0) == 0x80) --len;
    std::memcpy(field, text.data(), len);
}

enum class PartRead { Empty, Loaded, Refused };

// Reads one part at `pos`: its 12-byte header and, when the header is accepted, its lines.
// Advances `pos` over what was read. A file that ends before the part header gives an empty part;
// one that ends inside it, or inside the lines it announces, is refused.
PartRead readPart(std::span<const std::uint8_t> bytes, std::size_t& pos, std::uint32_t partTag,
                  std::vector<ScenarioLine>& lines, ScenarioReadResult& out, TraceWriter* trace) {
    ScenarioPartHeader header;
    const std::size_t left = bytes.size() - pos;
    if (left == 0) return PartRead::Empty;
    if (left < sizeof header) return PartRead::Refused;
    std::memcpy(&header, bytes.data() + pos, sizeof header);
    pos += sizeof header;
    if (!isScenarioFormatTag(header.tag) || header.partTag != partTag) return PartRead::Empty;
    // A negative count is a damaged file, not an empty part.
    if (header.count < 0 || header.count > kMaxPartLines) return PartRead::Refused;
    if (header.count == 0) return PartRead::Empty;

    const std::size_t recordSize = header.tag == SCENARIO_TAG_V11 ? sizeof(ScenarioLineV11) : sizeof(ScenarioLine);
    const std::size_t count = static_cast<std::size_t>(header.count);
    if (count * recordSize > bytes.size() - pos) return PartRead::Refused;  // shorter than announced

    lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i, pos += recordSize) {
        ScenarioLine line;
        std::memset(&line, 0, sizeof line);
        if (header.tag == SCENARIO_TAG) {
            std::memcpy(&line, bytes.data() + pos, sizeof line);
        } else if (header.tag == SCENARIO_TAG_V12) {
            ScenarioLine old;
            std::memcpy(&old, bytes.data() + pos, sizeof old);
            if (!ConvertScenarioLineV12(old, line, trace)) return PartRead::Refused;
            ++out.convertedLines;
        } else {
            ScenarioLineV11 old;
            std::memcpy(&old, bytes.data() + pos, sizeof old);
            if (!ConvertScenarioLineV11(old, line, trace)) return PartRead::Refused;
            ++out.convertedLines;
        }
        lines.push_back(line);
    }
    return PartRead::Loaded;
}

ScenarioReadResult refused() {
    ScenarioReadResult r;
    r.message = kInvalidScenarioMessage;
    return r;
}

void appendPart(std::vector<std::uint8_t>& out, std::uint32_t partTag, const std::vector<ScenarioLine>& lines) {
    const ScenarioPartHeader header{SCENARIO_TAG, partTag, static_cast<std::int32_t>(lines.size())};
    const auto* h = reinterpret_cast<const std::uint8_t*>(&header);
    out.insert(out.end(), h, h + sizeof header);
    const auto* l = reinterpret_cast<const std::uint8_t*>(lines.data());
    out.insert(out.end(), l, l + lines.size() * sizeof(ScenarioLine));
}

}  // namespace

ScenarioReadResult ReadScenarioBytes(std::span<const std::uint8_t> bytes, TraceWriter* trace) {
    if (bytes.size() > kMaxScenarioFileBytes) bytes = bytes.first(kMaxScenarioFileBytes);
    ScenarioFileHeader header;
    if (bytes.size() < sizeof header) return refused();
    std::memcpy(&header, bytes.data(), sizeof header);
    if (!isScenarioFormatTag(header.tag)) return refused();

    ScenarioReadResult out;
    ScenarioResultsOptions& o = out.document.options;
    o.resultsSavePeriod = header.resultsSavePeriod;
    o.autoSaveResults = header.autoSaveResults != 0;
    o.resultsSaveMode = header.resultsSaveMode;
    o.resultsFile = fieldText(header.resultsFile, sizeof header.resultsFile);
    o.senderResultsFile = fieldText(header.senderResultsFile, sizeof header.senderResultsFile);
    o.receiverResultsFile = fieldText(header.receiverResultsFile, sizeof header.receiverResultsFile);

    std::size_t pos = sizeof header;
    // A sender part header that is not accepted leaves the part empty; the next 12 bytes are then
    // taken as the receiver part header.
    if (readPart(bytes, pos, SENDER_PART_TAG, out.document.senderLines, out, trace) == PartRead::Refused)
        return refused();
    // A file that ends right after the sender part opens with an empty receiver part.
    if (readPart(bytes, pos, RECEIVER_PART_TAG, out.document.receiverLines, out, trace) == PartRead::Refused)
        return refused();
    out.accepted = true;
    return out;
}

ScenarioReadResult ReadScenarioFile(const std::string& path, TraceWriter* trace) {
    platform::UniqueFd file = platform::openRegularFile(path.c_str(), O_RDONLY);
    if (!file) return refused();
    const int fd = file.get();
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    bool failed = false;
    while (bytes.size() < kMaxScenarioFileBytes) {
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, kMaxScenarioFileBytes - bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    file.reset();
    if (failed) return refused();
    return ReadScenarioBytes(bytes, trace);
}

std::vector<std::uint8_t> WriteScenarioBytes(const ScenarioDocument& document) {
    ScenarioFileHeader header;
    std::memset(&header, 0, sizeof header);
    header.tag = SCENARIO_TAG;
    const ScenarioResultsOptions& o = document.options;
    if (o.autoSaveResults) {
        header.resultsSavePeriod = o.resultsSavePeriod;
        header.autoSaveResults = 1;
        header.resultsSaveMode = o.resultsSaveMode;
        setField(header.resultsFile, o.resultsFile);
        setField(header.senderResultsFile, o.senderResultsFile);
        setField(header.receiverResultsFile, o.receiverResultsFile);
    }
    std::vector<std::uint8_t> out(reinterpret_cast<const std::uint8_t*>(&header),
                                  reinterpret_cast<const std::uint8_t*>(&header) + sizeof header);
    appendPart(out, SENDER_PART_TAG, document.senderLines);
    appendPart(out, RECEIVER_PART_TAG, document.receiverLines);
    return out;
}

bool WriteScenarioFile(const std::string& path, const ScenarioDocument& document) {
    // Written beside the file and renamed over it: a failed save leaves the old scenario intact.
    // The temporary file is new (O_EXCL): nothing planted beside it is followed or overwritten.
    const std::vector<std::uint8_t> bytes = WriteScenarioBytes(document);
    const int err = platform::ReplaceFileContents(path, bytes.data(), bytes.size());
    errno = err;
    return err == 0;
}

}  // namespace reruzoziz
