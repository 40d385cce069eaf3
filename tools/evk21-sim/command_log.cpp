#include "command_log.h"

#include <algorithm>

namespace evk21sim {
namespace {

// Bytes that no command claims are kept only this long, in case a command
// follows that they turn out to belong to.
constexpr std::size_t kMaxUnclaimed = 65536;

}  // namespace

CommandLog::CommandLog(std::FILE* out) : out_(out), start_(std::chrono::steady_clock::now()) {}

double CommandLog::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void CommandLog::received(const char* data, std::size_t n) {
    unframed_.append(data, n);
    if (!open_ && unframed_.size() > kMaxUnclaimed) {
        std::fprintf(out_, "%9.3f %5zu bytes  (no command)\n", now(), unframed_.size());
        std::fflush(out_);
        unframed_.clear();
    }
}

void CommandLog::decoded(const boardlink::sim::Command& command) {
    // The decoder takes the first complete command after the previous one, so
    // the first occurrence of its text is where it began.
    const std::size_t searchFrom = open_ ? openText_.size() : 0;
    std::size_t begin = unframed_.find(command.text, searchFrom);
    if (begin == std::string::npos) begin = unframed_.size();
    if (open_) {
        finishOpen(begin);
    } else if (begin > 0) {
        std::fprintf(out_, "%9.3f %5zu bytes  (no command)\n", now(), begin);
        std::fflush(out_);
    }
    unframed_.erase(0, begin);
    open_ = true;
    openText_ = command.text;
    openAt_ = now();
}

void CommandLog::pause() {
    if (!open_) return;
    finishOpen(unframed_.size());
    unframed_.clear();
    open_ = false;
}

void CommandLog::finishOpen(std::size_t frameBytes) {
    const std::size_t textBytes = std::min(openText_.size(), frameBytes);
    const auto padding = unframed_.begin() + static_cast<std::ptrdiff_t>(textBytes);
    const auto end = unframed_.begin() + static_cast<std::ptrdiff_t>(frameBytes);
    const auto spaces = static_cast<std::size_t>(std::count(padding, end, ' '));
    const std::size_t others = frameBytes - textBytes - spaces;
    std::fprintf(out_, "%9.3f %5zu bytes  %s", openAt_, frameBytes, openText_.c_str());
    if (spaces > 0) std::fprintf(out_, " + %zu spaces", spaces);
    if (others > 0) std::fprintf(out_, " + %zu other bytes", others);
    std::fputc('\n', out_);
    std::fflush(out_);
}

void CommandLog::note(const std::string& text) {
    std::fprintf(out_, "%9.3f  %s\n", now(), text.c_str());
    std::fflush(out_);
}

}  // namespace evk21sim
