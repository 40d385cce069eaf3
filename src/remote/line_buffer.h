#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "remote/parser.h"

namespace remote {

// Bytes of one connection cut into lines at LF. A line longer than
// kMaxLineLength is not kept: the bytes up to its LF are thrown away as they
// come, and the line is reported as overrun once, so one careless client
// costs a bounded amount of memory and its connection stays usable.
class LineBuffer {
public:
    enum class Result { None, Line, Overrun };

    // Takes bytes in; lines come from next(). Call next() until None before
    // appending more: what is held stays within one line and one append.
    void append(std::string_view bytes);
    // The next whole line (without its LF) in `line`, an overrun, or None
    // when no LF has come yet.
    Result next(std::string& line);
    // Bytes held and not yet a line.
    std::size_t held() const { return pending_.size() - start_; }

private:
    std::string pending_;  // bytes appended, read from start_
    std::size_t start_ = 0;
    bool discarding_ = false;  // inside an overrun line, until its LF
};

}  // namespace remote
