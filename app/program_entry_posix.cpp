/*
 * Reads an environment variable through getenv and converts its UTF-8 bytes to code page 936.
 */
#include <cstdlib>
#include <string>

#include "app/program_entry.h"
#include "text/codepage.h"

namespace plimsar {

Text EnvironmentText(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value != nullptr ? Text(Utf8TextToGbk(value)) : Text();
}

}  // namespace plimsar
