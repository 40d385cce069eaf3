/*
 * Builds what the server writes before a body: a status line with its reason, then header fields
 * chosen from the Response's content type, its event-stream flag and its status. textResponse
 * makes the short plain-text Response that responseHead then turns into a head.
 */
#include "web/response.h"

namespace web {
namespace {

// Only the statuses listed here get their own phrase. Any other status still gets a status line,
// with the reason "Error".
const char* reasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
        default:
            return "Error";
    }
}

// Scripts, styles and connections from this server only; no inline script,
// no frames, no forms going anywhere.
constexpr const char* kContentPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

}  // namespace

Response textResponse(int status, std::string text) {
    Response response;
    response.status = status;
    // The body always ends in a newline, so "404 not found" is sent as 14 bytes.
    response.body = std::move(text) + "\n";
    return response;
}

std::string responseHead(const Response& response, std::size_t length) {
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reasonOf(response.status) + "\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    // An event stream has no length, since it keeps sending after its head. The reader knows its
    // end only by the closed connection.
    if (!response.eventStream) head += "Content-Length: " + std::to_string(length) + "\r\n";
    // A 405 names the methods that are served. A 503 tells the client to try again after five
    // seconds.
    if (response.status == 405) head += "Allow: GET, HEAD\r\n";
    if (response.status == 503) head += "Retry-After: 5\r\n";
    head += "Cache-Control: no-store\r\n";
    head += std::string("Content-Security-Policy: ") + kContentPolicy + "\r\n";
    head += "X-Content-Type-Options: nosniff\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

}  // namespace web
