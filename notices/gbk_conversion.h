// The whole-buffer UTF-8 to GBK conversion the update check decodes its second
// read of the notice page with.
#ifndef PLIMSAR_NOTICES_GBK_CONVERSION_H_
#define PLIMSAR_NOTICES_GBK_CONVERSION_H_

#include "text/text.h"

namespace plimsar {

// Converts UTF-8 bytes to GBK bytes in one go. All or nothing: input that is not
// valid UTF-8, or that holds a character GBK lacks, gives empty bytes. Empty input
// gives empty bytes; a zero byte converts to a zero byte.
Bytes ConvertUtf8ToGbk(const Bytes& utf8);

}  // namespace plimsar

#endif  // PLIMSAR_NOTICES_GBK_CONVERSION_H_
