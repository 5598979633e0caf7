// Whole-address reads, with one Internet session kept for the whole run.
#ifndef PLIMSAR_WEB_URL_READ_H_
#define PLIMSAR_WEB_URL_READ_H_

#include <string_view>

#include "text/text.h"

namespace plimsar {

// GETs `address` (cut before its first "#"; user name and password taken from
// it) over HTTP/1.0 with "Accept: */*" and returns every body byte read; a read
// that fails (a connection cut mid-body) ends the body there. Empty bytes when
// the address is empty or cannot be split, when the request cannot be opened or
// sent, when the body grows past kMaxResponseBody and when the request deadline
// passes (web/request_settings.h). The HTTP status is not looked at.
Bytes ReadUrlBytes(std::string_view address);

}  // namespace plimsar

#endif  // PLIMSAR_WEB_URL_READ_H_
