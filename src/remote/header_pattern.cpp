/*
 * Turns a written command header into pattern nodes and matches parsed header paths against them.
 * The constructor strips a trailing '?' and a leading '*', then cuts words at ':', '[' and ']'.
 * matches compares the common flag, then backtracks node by node, trying each optional node first
 * as left out.
 */
#include "remote/header_pattern.h"

namespace remote {
namespace {

bool isCapital(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

HeaderPattern::HeaderPattern(std::string_view text) {
    if (!text.empty() && text.back() == '?') {
        query_ = true;
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '*') {
        common_ = true;
        text.remove_prefix(1);
    }
    bool optional = false;
    PatternNode node;
    // A word takes the optional flag in force when it ends: in "ERRor[:NEXT]" the '[' closes ERROR
    // as required and ']' closes NEXT as optional. A word with no capitals is its own short form.
    auto finish = [&] {
        if (node.longForm.empty()) return;
        if (node.shortForm.empty()) node.shortForm = node.longForm;
        node.optional = optional;
        nodes_.push_back(node);
        node = PatternNode{};
    };
    for (char c : text) {
        if (c == '[') {
            finish();
            optional = true;
        } else if (c == ']') {
            finish();
            optional = false;
        } else if (c == ':') {
            finish();
        } else if (c == '#') {
            node.takesSuffix = true;
        } else {
            if (isCapital(c)) node.shortForm += c;
            node.longForm += upperAscii(c);
        }
    }
    finish();
}

bool HeaderPattern::matches(bool common, const std::vector<Node>& nodes, int& suffix) const {
    if (common != common_) return false;
    suffix = 1;
    return matchFrom(nodes, 0, 0, suffix);
}

bool HeaderPattern::matchFrom(const std::vector<Node>& nodes, std::size_t at, std::size_t patternAt,
                              int& suffix) const {
    if (patternAt == nodes_.size()) return at == nodes.size();
    const PatternNode& p = nodes_[patternAt];
    // Skipping comes first, so "SYST:ERR" matches "SYSTem:ERRor[:NEXT]" with NEXT left out.
    if (p.optional && matchFrom(nodes, at, patternAt + 1, suffix)) return true;
    if (at == nodes.size()) return false;
    const Node& n = nodes[at];
    if (n.name != p.longForm && n.name != p.shortForm) return false;
    if (n.suffix >= 0 && !p.takesSuffix) return false;
    if (!matchFrom(nodes, at + 1, patternAt + 1, suffix)) return false;
    // Set only on a path that matched: "CIRC3:GAIN" against "CIRCuit#:GAIN" gives 3, while
    // "CIRC:GAIN" keeps the 1 from matches.
    if (p.takesSuffix && n.suffix >= 0) suffix = n.suffix;
    return true;
}

}  // namespace remote
