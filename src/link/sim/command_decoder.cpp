#include "link/sim/command_decoder.h"

#include <cctype>
#include <cstring>

namespace boardlink::sim {
namespace {

constexpr char kScanPrefix[] = "MSxLT";
constexpr char kScanSuffix[] = "RRXZ";
constexpr std::size_t kScanLength = 11;
constexpr std::size_t kMaxPending = 64;

bool isPadding(char c) { return c == ' ' || c == '\0' || c == '\r' || c == '\n' || c == '\t'; }

int upperHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A prefix of a command that more bytes could complete.
bool couldGrowInto(const std::string& s) {
    if (s.size() < 2 && s == std::string("IZ").substr(0, s.size())) return true;
    const std::string scanHead(kScanPrefix);
    return s.size() < kScanLength &&
           s.compare(0, std::min(s.size(), scanHead.size()), scanHead, 0, std::min(s.size(), scanHead.size())) == 0;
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
    pending_.append(data, n);
    std::size_t pos = 0;
    while (pos < pending_.size()) {
        if (isPadding(pending_[pos])) {
            ++pos;
            continue;
        }
        const std::string rest = pending_.substr(pos, kScanLength);
        if (rest.compare(0, 2, "IZ") == 0) {
            commands.push_back({Command::Kind::Identify, 0, "IZ"});
            pos += 2;
            continue;
        }
        if (rest.size() == kScanLength && rest.compare(0, 5, kScanPrefix) == 0 &&
            rest.compare(7, 4, kScanSuffix) == 0 && upperHexValue(rest[5]) >= 0 && upperHexValue(rest[6]) >= 0) {
            commands.push_back({Command::Kind::Scan, upperHexValue(rest[5]) * 16 + upperHexValue(rest[6]), rest});
            pos += kScanLength;
            continue;
        }
        if (pos + rest.size() == pending_.size() && couldGrowInto(rest)) break;
        ++pos;  // not a command: drop the byte and resynchronise
    }
    pending_.erase(0, pos);
    if (pending_.size() > kMaxPending) pending_.clear();
    return commands;
}

}  // namespace boardlink::sim
