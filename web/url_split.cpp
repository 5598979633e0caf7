#include "web/url_split.h"

#include <cstdio>
#include <vector>

#include "web/request_headers.h"

namespace plimsar {

std::optional<UrlParts> SplitUrl(std::string_view address) {
  UrlParts parts;
  std::size_t schemeEnd = address.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return std::nullopt;
  std::string scheme = LowerCase(address.substr(0, schemeEnd));
  if (scheme == "http") {
    parts.port = 80;
  } else if (scheme == "https") {
    parts.port = 443;
    parts.secure = true;
  } else {
    return std::nullopt;
  }
  std::string_view rest = address.substr(schemeEnd + 3);
  std::size_t authorityEnd = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, authorityEnd);
  parts.path = authorityEnd == std::string_view::npos ? std::string() : std::string(rest.substr(authorityEnd));
  if (!parts.path.empty() && parts.path[0] == '?') parts.path.insert(parts.path.begin(), '/');
  std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view user = authority.substr(0, at);
    std::size_t colon = user.find(':');
    parts.userName = Text(user.substr(0, colon));
    if (colon != std::string_view::npos) parts.password = Text(user.substr(colon + 1));
    authority = authority.substr(at + 1);
  }
  std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    std::string_view digits = authority.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
      return std::nullopt;
    }
    parts.port = std::stoi(std::string(digits));
    authority = authority.substr(0, colon);
  }
  if (authority.size() > 2 && authority.front() == '[' && authority.back() == ']') {
    authority = authority.substr(1, authority.size() - 2);
  }
  parts.host = std::string(authority);
  if (parts.host.empty() || parts.port <= 0 || parts.port > 65535) return std::nullopt;
  return parts;
}

std::optional<UrlParts> ResolveLocation(const UrlParts& base, std::string_view location) {
  location = TrimHeaderBlanks(location);
  location = location.substr(0, location.find('#'));
  std::size_t schemeEnd = location.find("://");
  if (schemeEnd != std::string_view::npos && location.find_first_of("/?") > schemeEnd) return SplitUrl(location);
  if (location.rfind("//", 0) == 0) return SplitUrl((base.secure ? "https:" : "http:") + std::string(location));
  UrlParts next = base;
  next.userName.reset();
  next.password.reset();
  std::string basePath = base.path.substr(0, base.path.find('?'));
  if (basePath.empty()) basePath.push_back('/');
  if (location.empty()) {
    next.path = base.path.empty() ? "/" : base.path;
  } else if (location.front() == '/') {
    next.path = std::string(location);
  } else if (location.front() == '?') {
    next.path = basePath + std::string(location);
  } else {
    next.path = basePath.substr(0, basePath.rfind('/') + 1) + std::string(location);
  }
  return next;
}

std::string CanonicalObjectName(std::string_view path) {
  std::size_t q = path.find('?');
  std::string_view pathPart = path.substr(0, q);
  std::vector<std::string> segments;
  std::size_t start = pathPart.empty() || pathPart[0] != '/' ? 0 : 1;
  bool trailing = false;
  while (start <= pathPart.size()) {
    std::size_t end = pathPart.find('/', start);
    if (end == std::string_view::npos) end = pathPart.size();
    std::string_view segment = pathPart.substr(start, end - start);
    trailing = false;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      trailing = true;
    } else if (segment == ".") {
      trailing = true;
    } else {
      segments.emplace_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& s : segments) out += "/" + s;
  if (trailing || out.empty()) out += "/";
  if (q != std::string_view::npos) out += path.substr(q);
  std::string escaped;
  for (char c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) {
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%%%02X", u);
      escaped += buffer;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace plimsar
