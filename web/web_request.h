// The program's HTTP request routine: one blocking request through the
// platform's Internet session, with the program's fixed headers and flags.
#ifndef PLIMSAR_WEB_WEB_REQUEST_H_
#define PLIMSAR_WEB_WEB_REQUEST_H_

#include <cstddef>
#include <string_view>

#include "text/text.h"
#include "web/request_settings.h"

namespace plimsar {

// Performs one GET or POST request (kPageRequest of web/request_settings.h)
// and returns the response body as far as it arrived: a read that fails, such
// as a connection the server cuts mid-body, ends the body there. Empty bytes
// when the request cannot be made or sent (no response), when the response has
// no body, when the body grows past kMaxResponseBody, when the redirects run
// past kMaxRedirects and when the request deadline passes.
//   address          page address, with or without a scheme; also sent as the Referer.
//   method           1 sends "POST", anything else "GET"; any value but 0 sends a body.
//   bodyText         body to send when *bodyBytes is empty (or bodyBytes is null).
//   cookies          in/out; nullptr = not supplied. Supplied (even empty): the
//                    session's cookie store is bypassed and afterwards it holds the
//                    merged cookie list. Non-empty: sent as a "Cookie:" line.
//   receivedCookies  out: the name=value of every Set-Cookie line, joined by "; ".
//   extraHeaders     in/out: the caller's header lines ("\r\n"-separated), completed
//                    in place with the defaults; the completed block is what is sent.
//   responseHeaders  out: the raw response header block ("Set-Cookie" in that case);
//                    5000 spaces when it could not be had.
//   noRedirect       true: redirects are not followed.
//   bodyBytes        in/out: body to send; when a body is sent and it is empty it is
//                    first filled with the bytes of bodyText.
//   proxy            proxy "host:port"; empty for a direct connection.
Bytes WebRequest(std::string_view address, int method = 0, std::string_view bodyText = {},
                 Text* cookies = nullptr, Text* receivedCookies = nullptr, Text* extraHeaders = nullptr,
                 Text* responseHeaders = nullptr, bool noRedirect = false, Bytes* bodyBytes = nullptr,
                 std::string_view proxy = {});

// The body of a GET request for `address` as text (up to its first zero byte):
// WebRequest's result, so the empty text when the request failed and the text
// as far as it arrived when the server cut the body short.
Text WebGet(std::string_view address);

// The part of `text` after its first ":", trimmed; empty when there is no ":".
Text HeaderLineValue(std::string_view text);

}  // namespace plimsar

#endif  // PLIMSAR_WEB_WEB_REQUEST_H_
