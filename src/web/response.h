#pragma once

#include <cstddef>
#include <string>

namespace web {

// What a route answers. An event stream keeps its connection open after
// `body`, which is its first events.
struct Response {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    bool eventStream = false;
};

// A short plain-text answer ("404 not found").
Response textResponse(int status, std::string text);

// The status line and header fields of `response` with a body of `length`
// bytes, up to and with the blank line. Every answer closes its connection
// after its body (an event stream when the client or the server ends it),
// forbids caching and allows the page only its own resources.
std::string responseHead(const Response& response, std::size_t length);

}  // namespace web
