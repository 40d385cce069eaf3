#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "remote/parser.h"

namespace remote {

// A command header as the command table writes it: long form with its short
// form in capitals ("MEASure:CURRent?"), optional nodes in brackets
// ("SYSTem:ERRor[:NEXT]?"), '#' where a numeric suffix goes ("CIRCuit#:GAIN"),
// a leading '*' for a common command ("*IDN?").
class HeaderPattern {
public:
    explicit HeaderPattern(std::string_view text);

    bool query() const { return query_; }
    // Whether `nodes` (a command's header path, query mark aside) is this
    // header; `suffix` then holds the '#' node's suffix (1 when not given).
    bool matches(bool common, const std::vector<Node>& nodes, int& suffix) const;

private:
    struct PatternNode {
        std::string longForm;   // upper case
        std::string shortForm;  // the capitals of the written form
        bool optional = false;
        bool takesSuffix = false;
    };
    bool matchFrom(const std::vector<Node>& nodes, std::size_t at, std::size_t patternAt, int& suffix) const;

    bool common_ = false;
    bool query_ = false;
    std::vector<PatternNode> nodes_;
};

}  // namespace remote
