#include "remote/line_buffer.h"

namespace remote {

void LineBuffer::append(std::string_view bytes) {
    // Lines already taken are dropped before the buffer grows.
    if (start_ > 0) {
        pending_.erase(0, start_);
        start_ = 0;
    }
    pending_.append(bytes.data(), bytes.size());
}

LineBuffer::Result LineBuffer::next(std::string& line) {
    for (;;) {
        const std::size_t end = pending_.find('\n', start_);
        if (end == std::string::npos) {
            // One byte more than a line may hold: the CR that may come before its LF.
            if (held() <= kMaxLineLength + 1) return Result::None;
            // Too long already: its bytes are dropped as they come.
            pending_.clear();
            start_ = 0;
            if (discarding_) return Result::None;
            discarding_ = true;
            return Result::Overrun;
        }
        const std::size_t length = end - start_;
        const std::size_t from = start_;
        start_ = end + 1;
        if (discarding_) {
            discarding_ = false;  // the overrun line ends here; it was reported
            continue;
        }
        // A CR before the LF is no part of the line's length.
        const std::size_t content = (length > 0 && pending_[end - 1] == '\r') ? length - 1 : length;
        if (content > kMaxLineLength) return Result::Overrun;
        line.assign(pending_, from, length);
        return Result::Line;
    }
}

}  // namespace remote
