/*
 * Finds where an HTTP/1.x request head ends in the bytes received so far, and reads its request
 * line into a method and a query-free path. headEnd only locates the blank line, so a caller runs
 * it on the buffered bytes and passes the head it marks to parseRequestHead.
 */
#include "web/request_head.h"

namespace web {
namespace {

// A method counts only when it is one or more capital letters A to Z, so "get" and "M-SEARCH" are
// refused.
bool isToken(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < 'A' || c > 'Z') return false;
    }
    return true;
}

}  // namespace

std::size_t headEnd(std::string_view bytes) {
    const std::size_t crlf = bytes.find("\r\n\r\n");
    const std::size_t lf = bytes.find("\n\n");
    if (crlf == std::string_view::npos && lf == std::string_view::npos) return std::string_view::npos;
    // The earlier terminator wins. For "GET / HTTP/1.1\r\n\r\n" the CRLF pair is at 14 and no
    // "\n\n" occurs, so the head ends at 18.
    if (lf == std::string_view::npos || (crlf != std::string_view::npos && crlf < lf)) return crlf + 4;
    return lf + 2;
}

std::optional<RequestHead> parseRequestHead(std::string_view head) {
    // Without a '\n' the whole head is the line.
    std::string_view line = head.substr(0, head.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t first = line.find(' ');
    const std::size_t last = line.rfind(' ');
    // At least two distinct spaces are needed; the target is everything between the first and the
    // last one.
    if (first == std::string_view::npos || last == first) return std::nullopt;
    const std::string_view method = line.substr(0, first);
    const std::string_view target = line.substr(first + 1, last - first - 1);
    const std::string_view version = line.substr(last + 1);
    if (!isToken(method) || target.empty() || target.front() != '/') return std::nullopt;
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return std::nullopt;
    // The path keeps the target up to its first '?', so "/data?x=1" gives "/data".
    return RequestHead{std::string(method), std::string(target.substr(0, target.find('?')))};
}

}  // namespace web
