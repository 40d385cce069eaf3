/*
 * Reads one line into commands separated by ';', each a header followed by comma-separated
 * parameters, and stops at the first syntax error. One Reader cursor is passed down through
 * readCommand, readHeader and readParameter. Each consumes what it recognises and reports failure
 * through an error string. parseLine turns the first failure into a message carrying the cursor's
 * column. Upper case comes from upperAscii, so the results do not depend on the locale.
 */
#include "remote/parser.h"

#include <charconv>
#include <cmath>

namespace remote {
namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || c == '\t'; }

// A cursor over one line; every read checks the end.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    // At the end, peek and take give '\0', which no character test here accepts, so every reading
    // loop stops there.
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    char take() { return atEnd() ? '\0' : text_[pos_++]; }
    bool takeIf(char c) {
        if (atEnd() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    void skipSpace() {
        while (!atEnd() && isSpace(text_[pos_])) ++pos_;
    }
    std::size_t position() const { return pos_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// A mnemonic: a letter, then letters, digits and underscores. Trailing
// digits are the numeric suffix.
bool readMnemonic(Reader& in, Node& node, std::string& error) {
    if (!isLetter(in.peek())) {
        error = "a header word must begin with a letter";
        return false;
    }
    std::string word;
    while (isLetter(in.peek()) || isDigit(in.peek()) || in.peek() == '_') word += upperAscii(in.take());
    std::size_t digits = word.size();
    while (digits > 0 && isDigit(word[digits - 1])) --digits;
    if (digits < word.size()) {
        const std::string suffix = word.substr(digits);
        // More digits than any suffix needs: no number to make of them.
        if (suffix.size() > 9) {
            error = "header suffix too long";
            return false;
        }
        // Nine digits always fit an int, so stoi cannot fail here; "CIRC007" gives 7.
        node.suffix = std::stoi(suffix);
        word.resize(digits);
    }
    node.name = std::move(word);
    return true;
}

bool readHeader(Reader& in, Command& command, std::string& error) {
    if (in.takeIf('*')) {
        command.common = true;
        Node node;
        while (isLetter(in.peek())) node.name += upperAscii(in.take());
        if (node.name.empty()) {
            error = "a letter must follow '*'";
            return false;
        }
        command.nodes.push_back(std::move(node));
    } else {
        // A leading ':' is only recorded; the nodes read are the same with or without it.
        command.rooted = in.takeIf(':');
        do {
            Node node;
            if (!readMnemonic(in, node, error)) return false;
            command.nodes.push_back(std::move(node));
        } while (in.takeIf(':'));
    }
    command.query = in.takeIf('?');
    return true;
}

// "text" or 'text'; the quote doubled stands for itself.
bool readString(Reader& in, Parameter& parameter, std::string& error) {
    // Only the opening kind of quote closes the string, and the other kind is plain text inside:
    // "a""b" gives a"b.
    const char quote = in.take();
    parameter.kind = Parameter::Kind::String;
    for (;;) {
        if (in.atEnd()) {
            error = "a string is not closed";
            return false;
        }
        const char c = in.take();
        if (c == quote) {
            if (!in.takeIf(quote)) return true;
        }
        parameter.text += c;
    }
}

bool readInteger(Reader& in, long& value, std::string& error) {
    std::string digits;
    if (in.peek() == '+' || in.peek() == '-') digits += in.take();
    while (isDigit(in.peek())) digits += in.take();
    // from_chars rejects a leading '+', so it is skipped; a sign alone leaves nothing to convert
    // and fails.
    const char* first = digits.data() + (!digits.empty() && digits[0] == '+' ? 1 : 0);
    const auto result = std::from_chars(first, digits.data() + digits.size(), value);
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
        error = "a channel must be a whole number";
        return false;
    }
    return true;
}

// "(@1,3:5)"; "(@)" is an empty list.
bool readChannelList(Reader& in, Parameter& parameter, std::string& error) {
    in.take();
    parameter.kind = Parameter::Kind::ChannelList;
    if (!in.takeIf('@')) {
        error = "a channel list begins with '(@'";
        return false;
    }
    in.skipSpace();
    if (in.takeIf(')')) return true;
    for (;;) {
        in.skipSpace();
        long first = 0;
        if (!readInteger(in, first, error)) return false;
        long last = first;
        in.skipSpace();
        // A ':' makes a range: "(@1,3:5)" gives (1,1) and (3,5). Whether first exceeds last is not
        // checked here.
        if (in.takeIf(':')) {
            in.skipSpace();
            if (!readInteger(in, last, error)) return false;
            in.skipSpace();
        }
        parameter.channels.emplace_back(first, last);
        if (in.takeIf(')')) return true;
        if (!in.takeIf(',')) {
            error = "a channel list is not closed";
            return false;
        }
    }
}

// [+-]digits[.digits][E[+-]digits], or the same beginning with the point.
bool readNumber(Reader& in, Parameter& parameter, std::string& error) {
    parameter.kind = Parameter::Kind::Number;
    std::string& text = parameter.text;
    if (in.peek() == '+' || in.peek() == '-') text += in.take();
    std::size_t mantissaDigits = 0;
    while (isDigit(in.peek())) text += in.take(), ++mantissaDigits;
    if (in.takeIf('.')) {
        text += '.';
        while (isDigit(in.peek())) text += in.take(), ++mantissaDigits;
    }
    if (mantissaDigits == 0) {
        error = "a number needs digits";
        return false;
    }
    if (in.peek() == 'e' || in.peek() == 'E') {
        text += in.take();
        if (in.peek() == '+' || in.peek() == '-') text += in.take();
        std::size_t exponentDigits = 0;
        while (isDigit(in.peek())) text += in.take(), ++exponentDigits;
        if (exponentDigits == 0) {
            error = "an exponent needs digits";
            return false;
        }
    }
    // from_chars takes no leading '+'; it gives the point whatever the locale.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const auto result = std::from_chars(first, text.data() + text.size(), parameter.number);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the Double range: a negative exponent made it vanish, a
        // positive one made it huge. Either way the commands refuse it by range.
        const std::size_t e = text.find_first_of("eE");
        // "1e-400" becomes 0 and "-1e400" becomes minus infinity; from_chars leaves the value
        // unset on this error.
        const bool vanished = e != std::string::npos && e + 1 < text.size() && text[e + 1] == '-';
        parameter.number = vanished ? 0.0 : (text[0] == '-' ? -HUGE_VAL : HUGE_VAL);
        return true;
    }
    if (result.ec != std::errc()) {
        error = "not a number";
        return false;
    }
    return true;
}

bool readParameter(Reader& in, Parameter& parameter, std::string& error) {
    const char c = in.peek();
    if (c == '"' || c == '\'') return readString(in, parameter, error);
    if (c == '(') return readChannelList(in, parameter, error);
    // A leading point or sign also starts a number, so ".5" and "-3" are numbers, while "ON" or
    // "max" become the words ON and MAX.
    if (isDigit(c) || c == '+' || c == '-' || c == '.') return readNumber(in, parameter, error);
    if (isLetter(c)) {
        parameter.kind = Parameter::Kind::Word;
        while (isLetter(in.peek()) || isDigit(in.peek()) || in.peek() == '_') parameter.text += upperAscii(in.take());
        return true;
    }
    error = "a parameter cannot begin here";
    return false;
}

bool readCommand(Reader& in, Command& command, std::string& error) {
    if (!readHeader(in, command, error)) return false;
    // A header may end the command at once. Otherwise a space or tab must separate it from the
    // parameters, so "GAIN,1" fails at the comma.
    if (in.atEnd() || in.peek() == ';') return true;
    if (!isSpace(in.peek())) {
        error = "unexpected character in header";
        return false;
    }
    in.skipSpace();
    if (in.atEnd() || in.peek() == ';') return true;
    for (;;) {
        Parameter parameter;
        if (!readParameter(in, parameter, error)) return false;
        command.parameters.push_back(std::move(parameter));
        in.skipSpace();
        // After each parameter comes the end, a ';' or a ',' with optional blanks around it, so
        // "GAIN 1 2" fails at the 2.
        if (in.atEnd() || in.peek() == ';') return true;
        if (!in.takeIf(',')) {
            error = "parameters are separated by commas";
            return false;
        }
        in.skipSpace();
    }
}

}  // namespace

ParsedLine parseLine(std::string_view line) {
    // Only one CR is removed; the LF is already gone.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ParsedLine parsed;
    Reader in(line);
    for (;;) {
        in.skipSpace();
        if (in.atEnd()) break;
        if (in.takeIf(';')) continue;  // an empty command between two ';' is nothing to do
        Command command;
        std::string error;
        if (!readCommand(in, command, error)) {
            parsed.syntaxError = true;
            // The column is one-based and points where reading stopped: for "GAIN,1" it is 5, the
            // comma.
            parsed.detail = error + " at column " + std::to_string(in.position() + 1);
            break;
        }
        // Commands read before a failure stay in the result, so "*RST;GAIN," keeps *RST.
        parsed.commands.push_back(std::move(command));
        in.skipSpace();
        // Takes the ';' that ended the command; any other character stops the line with a syntax
        // error.
        if (!in.atEnd() && !in.takeIf(';')) {
            parsed.syntaxError = true;
            parsed.detail = "expected ';' at column " + std::to_string(in.position() + 1);
            break;
        }
    }
    return parsed;
}

}  // namespace remote
