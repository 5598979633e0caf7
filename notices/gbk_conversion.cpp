#include "notices/gbk_conversion.h"

#include <optional>
#include <string>
#include <string_view>

#include "text/codepage.h"

namespace plimsar {

Bytes ConvertUtf8ToGbk(const Bytes& utf8) {
  if (utf8.empty()) return {};
  // Both strict steps fail as a whole: on malformed UTF-8, and on a character
  // code page 936 lacks.
  const std::optional<std::u16string> units =
      ToUtf16Strict(CodePage::kUtf8, std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
  if (!units) return {};
  const std::optional<std::string> gbk = FromUtf16Strict(CodePage::kGbk, *units);
  if (!gbk) return {};
  return Bytes(gbk->begin(), gbk->end());
}

}  // namespace plimsar
