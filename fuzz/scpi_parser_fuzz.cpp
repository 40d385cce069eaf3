// The remote control's line parser and line buffer fed arbitrary bytes: the
// parser never reads past its line, what it reads, written back in plain
// SCPI, reads back as the same commands, and the line buffer finds the same
// lines however the bytes are cut, holding no more than a line's worth.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "remote/line_buffer.h"
#include "remote/parser.h"

using remote::Command;
using remote::Parameter;

namespace {

// Writes one parameter back as plain SCPI: words and numbers as their own text, strings in double
// quotes with each inner quote doubled, channel lists as (@a:b,c:d).
std::string written(const Parameter& p) {
    switch (p.kind) {
        case Parameter::Kind::Word:
        case Parameter::Kind::Number:
            return p.text;
        case Parameter::Kind::String: {
            std::string s = "\"";
            for (char c : p.text) s += c == '"' ? std::string("\"\"") : std::string(1, c);
            return s + '"';
        }
        case Parameter::Kind::ChannelList: {
            std::string s = "(@";
            for (std::size_t i = 0; i < p.channels.size(); ++i) {
                if (i > 0) s += ',';
                s += std::to_string(p.channels[i].first) + ':' + std::to_string(p.channels[i].second);
            }
            return s + ')';
        }
    }
    // Reached only for a kind the switch does not list; such a parameter is written as nothing.
    return {};
}

// Joins the commands with ';', each prefixed '*' when common or ':' when rooted, nodes joined by
// ':' with the suffix only when it is 0 or more (-1 writes none), '?' for a query, then the
// parameters after one space, separated by commas.
std::string written(const std::vector<Command>& commands) {
    std::string line;
    for (const Command& c : commands) {
        if (!line.empty()) line += ';';
        line += c.common ? "*" : (c.rooted ? ":" : "");
        for (std::size_t i = 0; i < c.nodes.size(); ++i) {
            if (i > 0) line += ':';
            line += c.nodes[i].name;
            if (c.nodes[i].suffix >= 0) line += std::to_string(c.nodes[i].suffix);
        }
        if (c.query) line += '?';
        for (std::size_t i = 0; i < c.parameters.size(); ++i) line += (i == 0 ? " " : ",") + written(c.parameters[i]);
    }
    return line;
}

bool same(const Parameter& a, const Parameter& b) {
    if (a.kind != b.kind || a.text != b.text) return false;
    // A NaN never equals itself, so two NaN numbers count as the same here; the text must still
    // match.
    if (a.kind == Parameter::Kind::Number && !(a.number == b.number || (a.number != a.number && b.number != b.number)))
        return false;
    return a.channels == b.channels;
}

bool same(const std::vector<Command>& a, const std::vector<Command>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].common != b[i].common || a[i].rooted != b[i].rooted || a[i].query != b[i].query) return false;
        if (a[i].nodes.size() != b[i].nodes.size() || a[i].parameters.size() != b[i].parameters.size()) return false;
        for (std::size_t k = 0; k < a[i].nodes.size(); ++k) {
            if (a[i].nodes[k].name != b[i].nodes[k].name || a[i].nodes[k].suffix != b[i].nodes[k].suffix) return false;
        }
        for (std::size_t k = 0; k < a[i].parameters.size(); ++k) {
            if (!same(a[i].parameters[k], b[i].parameters[k])) return false;
        }
    }
    return true;
}

// Holds even for a line with a syntax error: whatever commands were read must write back as a line
// that parses cleanly into the same commands.
void checkParser(std::string_view line) {
    const remote::ParsedLine parsed = remote::parseLine(line);
    FUZZ_CHECK(parsed.syntaxError == !parsed.detail.empty());
    for (const Command& c : parsed.commands) {
        FUZZ_CHECK(!c.nodes.empty());
        FUZZ_CHECK(!c.common || c.nodes.size() == 1);
        for (const remote::Node& n : c.nodes) FUZZ_CHECK(!n.name.empty() && n.suffix >= -1);
    }
    const remote::ParsedLine again = remote::parseLine(written(parsed.commands));
    FUZZ_CHECK(!again.syntaxError);
    FUZZ_CHECK(same(parsed.commands, again.commands));
}

// Feeds the stream in pieces of `piece` bytes and drains every complete line after each append, so
// two piece sizes that yield different lists expose a buffer that depends on how the bytes arrive.
// An overrun enters the list as "\n", which keeps its position in the comparison.
std::vector<std::string> lines(std::string_view stream, std::size_t piece) {
    remote::LineBuffer buffer;
    std::vector<std::string> found;
    std::string line;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        buffer.append(stream.substr(at, piece));
        for (;;) {
            const auto result = buffer.next(line);
            if (result == remote::LineBuffer::Result::None) break;
            FUZZ_CHECK(result == remote::LineBuffer::Result::Overrun || line.size() <= remote::kMaxLineLength + 1);
            found.push_back(result == remote::LineBuffer::Result::Overrun ? std::string("\n") : line);
        }
        // Between appends the buffer may keep at most one unfinished line plus the piece just
        // added.
        FUZZ_CHECK(buffer.held() <= remote::kMaxLineLength + 1 + piece);
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    // The first byte chooses the piece size the stream arrives in.
    const std::size_t piece = size == 0 ? 1 : 1 + static_cast<uint8_t>(all[0]) % 64;
    const std::string_view stream = all.substr(size == 0 ? 0 : 1);
    // A piece longer than the stream delivers it in a single append, which serves as the reference
    // split.
    const std::vector<std::string> whole = lines(stream, stream.size() + 1);
    FUZZ_CHECK(lines(stream, piece) == whole);
    for (const std::string& line : whole) {
        // The "\n" entries mark overruns, not lines, so they are not parsed.
        if (line != "\n") checkParser(line);
    }
    // The stream as one line too, LFs and all.
    checkParser(stream.substr(0, remote::kMaxLineLength));
    return 0;
}
