#include "link/sim/command_decoder.h"

#include <algorithm>
#include <string_view>

namespace boardlink::sim {
namespace {

constexpr char kScanPrefix[] = "MSxLT";
constexpr char kScanSuffix[] = "RRXZ";
constexpr std::size_t kScanLength = 11;
constexpr std::size_t kMaxPending = 64;

// Where the next command can begin at or after `from`: only 'I' and 'M'
// begin one, so whatever lies before the next of them is padding or a byte
// that would be dropped. Each is looked for with memchr and remembered until
// passed, so a block of padding is crossed in one sweep.
class CommandStarts {
public:
    explicit CommandStarts(std::string_view stream)
        : stream_(stream), nextI_(stream.find('I')), nextM_(stream.find('M')) {}

    std::size_t from(std::size_t pos) {
        if (nextI_ < pos) nextI_ = stream_.find('I', pos);
        if (nextM_ < pos) nextM_ = stream_.find('M', pos);
        return std::min(nextI_, nextM_);
    }

private:
    std::string_view stream_;
    std::size_t nextI_, nextM_;
};

int upperHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A prefix of a command that more bytes could complete.
bool couldGrowInto(std::string_view s) {
    if (s.size() < 2 && s == std::string_view("IZ").substr(0, s.size())) return true;
    const std::string_view scanHead(kScanPrefix);
    return s.size() < kScanLength && s.substr(0, scanHead.size()) == scanHead.substr(0, s.size());
}

}  // namespace

bool decodeChannelByte(int channelByte, ChannelSelection& out) {
    const int high = (channelByte >> 4) & 0xF;
    const int low = channelByte & 0xF;
    if (channelByte < 0 || channelByte > 0xFF) return false;
    if (high == 0xB) {
        out.differential = false;
        out.first = (low & 7) * 2 + (low >= 8 ? 1 : 0);
        out.second = 0;
        return true;
    }
    if (high == 0xA && low < 8) {
        out.differential = true;
        out.first = low * 2;
        out.second = low * 2 + 1;
        return true;
    }
    return false;
}

std::vector<Command> CommandDecoder::feed(const char* data, std::size_t n) {
    std::vector<Command> commands;
    // The host pads each command to its 256-byte buffer: with nothing held
    // over, the bytes are read where they are and only an unfinished
    // command's head is kept.
    std::string_view stream(data, n);
    if (!pending_.empty()) {
        pending_.append(data, n);
        stream = pending_;
    }
    CommandStarts starts(stream);
    std::size_t pos = 0;
    while (pos < stream.size()) {
        pos = starts.from(pos);
        if (pos == std::string_view::npos) {
            pos = stream.size();
            break;
        }
        const std::string_view rest = stream.substr(pos, kScanLength);
        if (rest.compare(0, 2, "IZ") == 0) {
            commands.push_back({Command::Kind::Identify, 0, "IZ"});
            pos += 2;
            continue;
        }
        if (rest.size() == kScanLength && rest.compare(0, 5, kScanPrefix) == 0 &&
            rest.compare(7, 4, kScanSuffix) == 0 && upperHexValue(rest[5]) >= 0 && upperHexValue(rest[6]) >= 0) {
            commands.push_back(
                {Command::Kind::Scan, upperHexValue(rest[5]) * 16 + upperHexValue(rest[6]), std::string(rest)});
            pos += kScanLength;
            continue;
        }
        if (pos + rest.size() == stream.size() && couldGrowInto(rest)) break;
        ++pos;  // not a command: drop the byte and resynchronise
    }
    // What is left is a command's head (or nothing); it may live in pending_
    // itself, so it is copied out before pending_ changes.
    std::string rest(stream.substr(pos));
    if (rest.size() > kMaxPending) rest.clear();
    pending_ = std::move(rest);
    return commands;
}

}  // namespace boardlink::sim
