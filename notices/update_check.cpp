#include "notices/update_check.h"

#include "notices/gbk_conversion.h"
#include "web/url.h"
#include "web/url_read.h"

namespace plimsar {

Text FindUpdateDownload(std::string_view noticeUrl, const Bytes& firstRead, RegexObject& updateRegex,
                        const std::function<bool()>& acceptUpdate) {
  const Text notice = Utf8BytesToGbkText(firstRead);
  const Text version = TextBetween(notice, kVersionStartMarker, kVersionEndMarker);
  // An unreadable notice, or one without a title, tells nothing about a newer
  // version, so there is nothing to ask.
  if (version.empty() || version == kOwnVersion) return {};
  if (!acceptUpdate()) return {};

  const Text page = TextOfBuffer(ConvertUtf8ToGbk(ReadUrlBytes(noticeUrl)));
  updateRegex.Create(kDownloadPattern, page);
  Text address = updateRegex.GetSubmatchText(1, 1);
  // Only a web address goes to the shell: anything else the page holds (or the
  // empty text of a failed read) could start an arbitrary program.
  if (!IsWebAddress(address)) return {};
  return address;
}

}  // namespace plimsar
