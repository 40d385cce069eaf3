#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace web {

// The request line of an HTTP/1.x request: the method as sent and the path
// of the target without its query.
struct RequestHead {
    std::string method;
    std::string path;
};

// Where a request head that `bytes` starts with ends (just after its blank
// line, "\r\n\r\n" or a bare "\n\n"); npos while it has not ended.
std::size_t headEnd(std::string_view bytes);

// The request line of a complete head; nothing when the first line is no
// "METHOD /target HTTP/1.x".
std::optional<RequestHead> parseRequestHead(std::string_view head);

}  // namespace web
