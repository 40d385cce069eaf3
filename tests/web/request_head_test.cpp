/*
 * Checks web::headEnd and web::parseRequestHead. headEnd returns the index just past the blank
 * line that ends a head, with CRLF or bare LF, and npos while it is incomplete; a table of request
 * lines then checks which parseRequestHead accepts and, for those, the method and path it reads.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/request_head.h"

namespace {

TEST(RequestHead, FindsTheEndOfAHeadAndReadsItsRequestLine) {
    EXPECT_EQ(web::headEnd("GET / HTTP/1.1\r\nHost: x\r\n"), std::string::npos);
    // "GET / HTTP/1.1" is 14 characters; two CRLFs make 18, where the body starts.
    EXPECT_EQ(web::headEnd("GET / HTTP/1.1\r\n\r\nbody"), 18U);
    EXPECT_EQ(web::headEnd("GET / HTTP/1.1\n\n"), 16U);
    struct Case {
        std::string head;
        bool ok;
        std::string method, path;
    };
    // The query string is cut from the path and HTTP/1.0 is accepted, while a lowercase method, a
    // "*" target, HTTP/2, a missing version or an empty line are refused.
    const std::vector<Case> cases = {
        {"GET /metrics HTTP/1.1\r\n", true, "GET", "/metrics"},
        {"HEAD /api/v1/status?x=1&y HTTP/1.0\r\n", true, "HEAD", "/api/v1/status"},
        {"DELETE / HTTP/1.1\r\n", true, "DELETE", "/"},
        {"get / HTTP/1.1\r\n", false, "", ""},
        {"GET * HTTP/1.1\r\n", false, "", ""},
        {"GET / HTTP/2\r\n", false, "", ""},
        {"GET /\r\n", false, "", ""},
        {"\r\n", false, "", ""},
    };
    for (const Case& c : cases) {
        const auto head = web::parseRequestHead(c.head);
        // ASSERT stops at the first wrong case; streaming c.head names it.
        ASSERT_EQ(head.has_value(), c.ok) << c.head;
        if (!head) continue;
        EXPECT_EQ(head->method, c.method);
        EXPECT_EQ(head->path, c.path);
    }
}

}  // namespace
