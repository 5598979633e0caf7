/*
 * Takes an address apart with plain text searches, counting positions from 1. UrlHost lower-cases
 * the text up to its first zero byte, picks the host by one of two rules and then cuts off the
 * port. UrlPort and UrlPath both start from UrlHost's result, so a change in how the host is found
 * also moves the port and the path.
 */
#include "web/url.h"

#include <string>

namespace plimsar {

namespace {

// A text ends at its first zero byte.
std::string_view AsText(std::string_view s) {
  return s.substr(0, static_cast<std::size_t>(TextLength(s)));
}

Text LabelCountHost(Text text, bool rootDomain, std::int32_t labelCount) {
  text = ReplaceText(text, "http://", "");
  text = ReplaceText(text, "https://", "");
  const int slash = Find(text, "/");
  // slash is the 1-based position of the "/", so Left keeps only what stands before it.
  if (slash != kNotFound) text = Left(text, slash - 1);

  const int n = TextLength(text);
  int p = n;
  // Each step moves p to an earlier dot or to -1, where it stays; stopping
  // there gives the same result without running up to 2^31 rounds.
  for (std::int32_t i = 0; i < labelCount && p != kNotFound; ++i) {
    p = FindReverse(text, ".", p);
  }
  // For "w.x.y.z" with count 0, l lands on the last dot. The root form keeps the "z" after it, and
  // the other form looks one dot further back and keeps "y.z".
  const int l = FindReverse(text, ".", p);
  if (rootDomain) return l == kNotFound ? text : Right(text, n - l);
  if (l != kNotFound) {
    const int m = FindReverse(text, ".", l);
    if (m != kNotFound) return Right(text, n - m);
  }
  return text;
}

Text StandardHost(Text text, bool rootDomain) {
  // The appended "/" gives TextBetween an end marker when the address has no path.
  if (Right(text, 1) != "/") text += "/";
  Text host;
  if (Left(text, 8) == "https://") {
    host = TextBetween(text, "https://", "/");
  } else {
    if (Find(text, "http://") == kNotFound) text = "http://" + text;
    host = TextBetween(text, "http://", "/");
  }
  if (rootDomain) {
    const std::vector<Text> labels = Split(host, ".");
    if (labels.size() > 1) host = labels[labels.size() - 2] + "." + labels.back();
  }
  return host;
}

}  // namespace

Text UrlHost(std::string_view address, bool rootDomain, bool keepPort, std::optional<std::int32_t> labelCount) {
  const Text text = LowerCase(AsText(address));
  Text host = labelCount ? LabelCountHost(text, rootDomain, *labelCount) : StandardHost(text, rootDomain);
  if (!keepPort) {
    const int colon = Find(host, ":");
    if (colon != kNotFound) host = Left(host, colon - 1);
  }
  return host;
}

std::int32_t UrlPort(std::string_view address) {
  const Text host = UrlHost(address, false, true);
  const int colon = FindReverse(host, ":");
  if (colon != kNotFound) return ToInteger(Right(host, TextLength(host) - colon));
  // Read from the address itself, so any letter case of "https" gives 443.
  return LowerCase(Left(AsText(address), 5)) == "https" ? 443 : 80;
}

Text UrlPath(std::string_view address) {
  const std::string_view text = AsText(address);
  const Text host = UrlHost(text);
  // Searched ignoring case, because the host was lower-cased and the address was not.
  const int hostAt = Find(text, host, 1, true);
  const int slash = Find(text, "/", hostAt == kNotFound ? 1 : hostAt);
  if (slash == kNotFound) return "/";
  return Text(text.substr(static_cast<std::size_t>(slash - 1)));
}

bool IsWebAddress(std::string_view address) {
  return Find(address, "http://", 1, true) == 1 || Find(address, "https://", 1, true) == 1;
}

}  // namespace plimsar
