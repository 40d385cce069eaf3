// The line parser by tables: what each line is read as, and where a line
// that cannot be read stops.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote/header_pattern.h"
#include "remote/line_buffer.h"
#include "remote/parser.h"

namespace {

using remote::Command;
using remote::Parameter;
using remote::ParsedLine;
using remote::parseLine;

// A parsed line written back in one canonical form:
// commands joined by " ; ", header nodes with ':' and suffix, parameters as
// W:WORD N:number S:"text" L:(a-b,c) after a space.
std::string describe(const ParsedLine& line) {
    std::string out;
    for (const Command& c : line.commands) {
        if (!out.empty()) out += " ; ";
        // A common command is shown with "*" even if it were also rooted. ":" marks a header that
        // began with a colon.
        out += c.common ? "*" : (c.rooted ? ":" : "");
        for (std::size_t i = 0; i < c.nodes.size(); ++i) {
            if (i > 0) out += ':';
            out += c.nodes[i].name;
            // A negative suffix means none was written. "circ3" shows as "CIRC#3" and "MEAS" gets
            // no "#".
            if (c.nodes[i].suffix >= 0) out += "#" + std::to_string(c.nodes[i].suffix);
        }
        if (c.query) out += '?';
        for (const Parameter& p : c.parameters) {
            out += ' ';
            switch (p.kind) {
                case Parameter::Kind::Word:
                    out += "W:" + p.text;
                    break;
                case Parameter::Kind::Number: {
                    char buf[32];
                    // %g gives the shortest form: -2.5e3 prints "-2500". 1e400 overflows to "inf"
                    // and 1e-400 underflows to "0", as the table expects.
                    std::snprintf(buf, sizeof buf, "%g", p.number);
                    out += std::string("N:") + buf;
                    break;
                }
                case Parameter::Kind::String:
                    out += "S:\"" + p.text + "\"";
                    break;
                case Parameter::Kind::ChannelList:
                    out += "L:(";
                    for (std::size_t i = 0; i < p.channels.size(); ++i) {
                        if (i > 0) out += ',';
                        // Each entry is a pair of ends, and a single channel has equal ends. So
                        // "(@1,3:5)" reads "1,3-5", and a range keeps the order given: "2:1" stays
                        // "2-1".
                        out += std::to_string(p.channels[i].first);
                        if (p.channels[i].second != p.channels[i].first)
                            out += "-" + std::to_string(p.channels[i].second);
                    }
                    out += ')';
                    break;
            }
        }
    }
    // The mark follows whatever commands were kept. A line that fails in its first command
    // therefore reads " !" with a leading space.
    if (line.syntaxError) out += " !";
    return out;
}

// A line as sent and the describe() form it must parse to.
struct Case {
    const char* line;
    const char* read;
};

TEST(Parser, ReadsHeadersParametersAndSeveralCommandsPerLine) {
    // Headers and words come out upper-case. A trailing CR and surrounding spaces are dropped, and
    // empty commands between or after semicolons are skipped. A doubled quote inside a string
    // stands for one quote, and a quote of the other kind is kept as it is.
    const Case cases[] = {
        {"*IDN?", "*IDN?"},
        {"*idn?\r", "*IDN?"},
        {"MEAS:CURR?", "MEAS:CURR?"},
        {"measure:current?", "MEASURE:CURRENT?"},
        {":SYST:ERR?", ":SYST:ERR?"},
        {"  SYST:ERR:NEXT?  ", "SYST:ERR:NEXT?"},
        {"CIRCuit3:GAIN 12.5", "CIRCUIT#3:GAIN N:12.5"},
        {"circ3:gain?", "CIRC#3:GAIN?"},
        {"ROUT:CIRC (@1,3:5)", "ROUT:CIRC L:(1,3-5)"},
        {"ROUT:CIRC (@ 6 , 2 : 1 )", "ROUT:CIRC L:(6,2-1)"},
        {"ROUT:CIRC (@)", "ROUT:CIRC L:()"},
        {"FETC:CURR? (@1:2000000000)", "FETC:CURR? L:(1-2000000000)"},
        {"REC:FILE \"run 1.csv\"", "REC:FILE S:\"run 1.csv\""},
        {"REC:FILE 'a''b;c\"d'", "REC:FILE S:\"a'b;c\"d\""},
        {"REC:FILE \"say \"\"hi\"\"\"", "REC:FILE S:\"say \"hi\"\""},
        {"REC:STAT on", "REC:STAT W:ON"},
        {"REC:STAT 0", "REC:STAT N:0"},
        {"X 1, -2.5e3 ,+.5,7E-1", "X N:1 N:-2500 N:0.5 N:0.7"},
        {"X 1e-400,1e400", "X N:0 N:inf"},
        {"INIT;ACQ:STAT?", "INIT ; ACQ:STAT?"},
        {"MEAS:CURR?;VOLT?", "MEAS:CURR? ; VOLT?"},
        {"*CLS;;*OPC?;", "*CLS ; *OPC?"},
        {"", ""},
        {" ; ", ""},
        // A syntax error keeps what came before it and drops the rest.
        {"*CLS;ROUT:CIRC (@1;*OPC?", "*CLS !"},
        {"*OPC?;REC:FILE \"open", "*OPC? !"},
        {"9ABC?", " !"},
        {"*?", " !"},
        {"MEAS:?", " !"},
        {"MEAS:CURR?x", " !"},
        {"MEAS CURR", "MEAS W:CURR"},
        {"X 1 2", " !"},
        {"X 1,", " !"},
        {"X 1e", " !"},
        {"X -", " !"},
        {"X #H1F", " !"},
        {"X (1,2)", " !"},
        {"X (@a)", " !"},
        {"X (@1:)", " !"},
        {"X (@99999999999999999999)", " !"},
        {"CIRC1234567890:GAIN?", " !"},
        {"*IDN? junk; *OPC?", "*IDN? W:JUNK ; *OPC?"},
        {"A\x01", " !"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(parseLine(c.line)), c.read) << "line: " << c.line;
    }
}

TEST(Parser, ASyntaxErrorSaysWhere) {
    const ParsedLine parsed = parseLine("*CLS;ROUT:CIRC (@1;*OPC?");
    ASSERT_TRUE(parsed.syntaxError);
    // Only the word is checked, not which column is named.
    EXPECT_NE(parsed.detail.find("column"), std::string::npos) << parsed.detail;
}

TEST(HeaderPattern, TakesShortAndLongFormsOptionalNodesAndSuffixes) {
    struct Match {
        const char* pattern;
        const char* line;
        bool matches;
        int suffix;
    };
    // In each pattern the upper-case part is the short form and the whole word the long form.
    // "[...]" is a node that may be left out, and "#" takes a numeric suffix that reads as 1 when
    // absent. The suffix is compared only for lines that match.
    const Match cases[] = {
        {"MEASure:CURRent?", "MEAS:CURR?", true, 1},
        {"MEASure:CURRent?", "measure:current?", true, 1},
        {"MEASure:CURRent?", "MEASU:CURR?", false, 0},  // neither form
        {"MEASure:CURRent?", "MEAS?", false, 0},
        {"MEASure:CURRent?", "MEAS:CURR:X?", false, 0},
        {"MEASure:CURRent?", "MEAS2:CURR?", false, 0},  // no suffix there
        {"SYSTem:ERRor[:NEXT]?", "SYST:ERR?", true, 1},
        {"SYSTem:ERRor[:NEXT]?", "system:error:next?", true, 1},
        {"SYSTem:ERRor[:NEXT]?", "SYST:NEXT?", false, 0},
        {"CIRCuit#:GAIN", "CIRC3:GAIN", true, 3},
        {"CIRCuit#:GAIN", "circuit:gain", true, 1},
        {"*IDN?", "*IDN?", true, 1},
        {"*IDN?", "IDN?", false, 0},
        {"INITiate[:IMMediate]", "INIT:IMM", true, 1},
    };
    for (const Match& c : cases) {
        const remote::HeaderPattern pattern(c.pattern);
        const ParsedLine parsed = parseLine(c.line);
        // A line must parse to exactly one command, so a case that fails to parse stops the test
        // rather than passing as a non-match.
        ASSERT_EQ(parsed.commands.size(), 1u) << c.line;
        const Command& command = parsed.commands[0];
        int suffix = 0;
        const bool matched = pattern.matches(command.common, command.nodes, suffix);
        EXPECT_EQ(matched, c.matches) << c.pattern << " / " << c.line;
        if (c.matches) {
            EXPECT_EQ(suffix, c.suffix) << c.line;
        }
    }
}

// Lines are cut at LF however the bytes arrive; a line beyond 4 KiB is
// reported once and dropped up to its LF, and the next line is whole.
TEST(LineBuffer, CutsLinesAndDropsOverlongOnes) {
    // Both lines are limit+1 bytes before their LF, yet only longLine overruns. The CR before
    // exact's LF is kept in the line but does not count toward the limit.
    const std::string longLine(remote::kMaxLineLength + 1, 'A');
    const std::string exact(remote::kMaxLineLength, 'B');
    const std::string stream =
        "*IDN?\r\nA;B\n" + longLine + "\n" + exact + "\r\n" + std::string(20000, 'C') + "\nEND\n";
    // One byte at a time, an unaligned 7, exactly 4096, and the whole stream at once must all give
    // the same lines.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, stream.size()}) {
        remote::LineBuffer buffer;
        std::vector<std::string> seen;
        std::string line;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            buffer.append(std::string_view(stream).substr(at, piece));
            // Every complete line is taken out before the next piece is appended, so the buffer
            // holds at most one partial line plus the latest piece.
            for (;;) {
                const auto result = buffer.next(line);
                if (result == remote::LineBuffer::Result::None) break;
                seen.push_back(result == remote::LineBuffer::Result::Overrun ? "<overrun>" : line);
                // An overlong line is dropped as it arrives rather than held until its LF, so what
                // the buffer holds stays bounded by the limit, the piece and a CR LF.
                EXPECT_LE(buffer.held(), remote::kMaxLineLength + piece + 2);
            }
        }
        const std::vector<std::string> expected = {"*IDN?\r", "A;B", "<overrun>", exact + "\r", "<overrun>", "END"};
        EXPECT_EQ(seen, expected) << "pieces of " << piece;
    }
}

}  // namespace
