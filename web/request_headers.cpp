/*
 * Keeps request header lines in an ordered list whose names match ignoring ASCII case. HeaderIndex
 * is the one lookup that both AddHeaderIfNew and ReplaceHeader use. AddCallerHeaderLines splits a
 * block into lines, trims each name and value and hands them to ReplaceHeader, so a caller's line
 * overrides an earlier header of that name and moves it to the end. BasicAuthorization
 * Base64-encodes "user:password".
 */
#include "web/request_headers.h"

#include <algorithm>
#include <cctype>

namespace plimsar {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first, so std::equal never reads past the end of b. The bytes go
  // through unsigned char because tolower is undefined for negative values other than EOF.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view TrimHeaderBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

std::ptrdiff_t HeaderIndex(const HeaderList& headers, std::string_view name) {
  for (std::size_t i = 0; i < headers.size(); ++i) {
    if (EqualsIgnoringCase(headers[i].first, name)) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

void AddHeaderIfNew(HeaderList& headers, std::string name, std::string value) {
  if (HeaderIndex(headers, name) < 0) headers.emplace_back(std::move(name), std::move(value));
}

void ReplaceHeader(HeaderList& headers, std::string name, std::string value) {
  std::ptrdiff_t at = HeaderIndex(headers, name);
  if (at >= 0) headers.erase(headers.begin() + at);
  if (!value.empty()) headers.emplace_back(std::move(name), std::move(value));
}

void AddCallerHeaderLines(HeaderList& headers, std::string_view block) {
  std::size_t start = 0;
  while (start < block.size()) {
    // CR and LF each end a line, so a CRLF yields an empty line between them; that line has no
    // colon and is skipped.
    std::size_t end = block.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = block.size();
    std::string_view line = block.substr(start, end - start);
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      std::string_view name = TrimHeaderBlanks(line.substr(0, colon));
      if (!name.empty()) {
        ReplaceHeader(headers, std::string(name), std::string(TrimHeaderBlanks(line.substr(colon + 1))));
      }
    }
    start = end + 1;
  }
}

std::string BasicAuthorization(std::string_view user, std::string_view password) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string in = std::string(user) + ":" + std::string(password);
  std::string out = "Basic ";
  std::size_t i = 0;
  // Turns each full three-byte group into four characters of six bits each. For "user:pw" (7
  // bytes) this loop consumes 6 bytes and leaves one.
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                 static_cast<unsigned char>(in[i + 2]);
    out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], table[v & 63]};
  }
  // One leftover byte gives two characters plus "==", and two leftover bytes give three characters
  // plus "="; no leftover adds nothing.
  if (i + 1 == in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    out += {table[v >> 18], table[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
    out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], '='};
  }
  return out;
}

}  // namespace plimsar
