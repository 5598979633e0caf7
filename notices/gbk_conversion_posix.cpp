#include "notices/gbk_conversion.h"

#include <iconv.h>

#include <cerrno>

Bytes ConvertUtf8ToGbk(const Bytes& utf8) {
  if (utf8.empty()) return {};
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  // GBK never needs more than two bytes per character, and a character takes
  // at least one UTF-8 byte, so twice the input always suffices.
  Bytes out(utf8.size() * 2);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(utf8.data()));
  size_t inLeft = utf8.size();
  char* next = reinterpret_cast<char*>(out.data());
  size_t outLeft = out.size();
  // Without //TRANSLIT or //IGNORE iconv stops at the first invalid or
  // unconvertible sequence, and a truncated one is left unconsumed: either way
  // the conversion fails as a whole.
  const size_t converted = iconv(cd, &in, &inLeft, &next, &outLeft);
  const bool ok = converted != static_cast<size_t>(-1) && inLeft == 0 &&
                  iconv(cd, nullptr, nullptr, &next, &outLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (!ok) return {};
  out.resize(out.size() - outLeft);
  return out;
}
