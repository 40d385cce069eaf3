// The simulated controller fed arbitrary bytes in arbitrary pieces: the
// decoder finds the same commands however the stream is cut, each one well
// formed, and the board answers each with exactly its reply bytes.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "link/sim/command_decoder.h"
#include "link/sim/simulated_board.h"

using boardlink::sim::Command;
using boardlink::sim::CommandDecoder;
using boardlink::sim::SimulatedBoard;

namespace {

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

void checkWellFormed(const Command& c) {
    if (c.kind == Command::Kind::Identify) {
        FUZZ_CHECK(c.text == "IZ");
        return;
    }
    FUZZ_CHECK(c.text.size() == 11);
    FUZZ_CHECK(c.text.compare(0, 5, "MSxLT") == 0 && c.text.compare(7, 4, "RRXZ") == 0);
    FUZZ_CHECK(isUpperHex(c.text[5]) && isUpperHex(c.text[6]));
    FUZZ_CHECK(c.channelByte == std::stoi(c.text.substr(5, 2), nullptr, 16));
}

bool sameCommands(const std::vector<Command>& a, const std::vector<Command>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].text != b[i].text || a[i].channelByte != b[i].channelByte) return false;
    }
    return true;
}

// Piece lengths 1..16 taken in turn from the control bytes.
std::vector<std::string_view> cut(std::string_view stream, std::string_view control) {
    std::vector<std::string_view> pieces;
    std::size_t pos = 0, k = 0;
    while (pos < stream.size()) {
        const std::size_t len = control.empty() ? 1 : 1 + static_cast<uint8_t>(control[k++ % control.size()]) % 16;
        pieces.push_back(stream.substr(pos, len));
        pos += len;
    }
    return pieces;
}

void checkDecoder(std::string_view stream, std::string_view control) {
    CommandDecoder whole;
    const std::vector<Command> all = whole.feed(stream.data(), stream.size());
    for (const Command& c : all) checkWellFormed(c);

    CommandDecoder pieces;
    std::vector<Command> joined;
    for (std::string_view piece : cut(stream, control)) {
        for (Command& c : pieces.feed(piece.data(), piece.size())) joined.push_back(std::move(c));
    }
    FUZZ_CHECK(sameCommands(all, joined));
}

// The same stream through the board with the length and content faults the
// control bytes choose; reads of assorted sizes drain the reply queue.
void checkBoard(std::string_view stream, std::string_view control) {
    SimulatedBoard board;
    board.setNoiseCodes(0);
    board.setClock([] { return 3.0; });
    boardlink::sim::Faults faults;
    const uint8_t f = control.empty() ? 0 : static_cast<uint8_t>(control[0]);
    faults.replyLength = f % 12;  // 0 none, 1..6 short, 7 right, 8..11 long
    faults.garbage = (f & 0x10) != 0;
    faults.dropEvery = (f & 0x20) ? 3 : 0;
    faults.goneAfterScans = (f & 0x40) ? (f >> 2) % 4 : -1;
    const std::string identification = "QZA4480 EVK21B";
    faults.identification = identification;
    board.setFaults(faults);

    std::size_t identifies = 0, scans = 0;
    board.setCommandObserver([&](const Command& c) { (c.kind == Command::Kind::Identify ? identifies : scans) += 1; });

    std::string received;
    char buffer[64];
    std::size_t k = 0;
    for (std::string_view piece : cut(stream, control)) {
        board.hostWrites(piece.data(), piece.size());
        const std::size_t want =
            control.empty() ? 7 : static_cast<uint8_t>(control[k++ % control.size()]) % sizeof buffer;
        const std::size_t before = board.pendingReplyBytes();
        const std::size_t got = board.hostReads(buffer, want);
        FUZZ_CHECK(got == std::min(want, before));
        FUZZ_CHECK(board.pendingReplyBytes() == before - got);
        received.append(buffer, got);
    }
    while (board.pendingReplyBytes() > 0) received.append(buffer, board.hostReads(buffer, sizeof buffer));
    FUZZ_CHECK(board.scanCommandsReceived() == scans);
    FUZZ_CHECK(board.writes().size() <= SimulatedBoard::kWritesKept);

    if (faults.goneAfterScans >= 0) {
        // Gone with the command that reached the limit: nothing answered after it.
        FUZZ_CHECK(scans <= static_cast<std::size_t>(faults.goneAfterScans));
        if (!board.present()) FUZZ_CHECK(board.hostReads(buffer, sizeof buffer) == 0);
        return;
    }

    std::size_t kept = scans;
    if (faults.dropEvery > 0) kept -= scans / static_cast<std::size_t>(faults.dropEvery);
    // Identification and readings interleave, so only the total is checked.
    FUZZ_CHECK(received.size() ==
               identifies * identification.size() + kept * static_cast<std::size_t>(faults.replyLength));
    if (identifies == 0 && faults.replyLength == 7) {
        for (std::size_t at = 0; at < received.size(); at += 7) {
            const std::string reply = received.substr(at, 7);
            FUZZ_CHECK(reply.back() == '\r');
            if (faults.garbage) {
                FUZZ_CHECK(reply == "ZQ#X!?\r");
            } else {
                FUZZ_CHECK(std::all_of(reply.begin(), reply.end() - 1, isUpperHex));
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // A few control bytes up front choose how the rest is cut and faulted.
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t controlLength = std::min<std::size_t>(4, size);
    const std::string_view control = all.substr(0, controlLength);
    const std::string_view stream = all.substr(controlLength);
    checkDecoder(stream, control);
    checkBoard(stream, control);
    return 0;
}
