// The program's compiled-in configuration: the addresses it talks to and the
// author's chat account.
//
// The program runs with DefaultProgramConfig(). The test build of the program
// (plimsar_test) and the unit tests point every address at a fixture server on
// the loopback interface with FixtureProgramConfig.
#ifndef PLIMSAR_APP_CONFIG_H_
#define PLIMSAR_APP_CONFIG_H_

#include <string_view>

#include "text/text.h"

namespace plimsar {

// One set of configuration values.
struct ProgramConfig {
  Text sharePageUrl;          // "http://" + share host + "/s/" + share key
  Text tutorialVideoUrl;      // "http://" + player host + "/player.php/sid/" + video id + "/v.swf"
  Text updateNoticeUrl;       // "http://" + blog host + "/" + blog id + "/item/" + post id
  Text tudouWebHost;          // host name only (host:port for fixtures)
  Text connectivityProbeUrl;  // a plain-HTTP portal home page
  Text authorAccount;         // decimal digits
};

// The values the program ships with.
ProgramConfig DefaultProgramConfig();

// The same addresses on a fixture server: `origin` is "127.0.0.1:port" and
// every address keeps its path; the probe is `probeUrl`.
ProgramConfig FixtureProgramConfig(std::string_view origin, std::string_view probeUrl);

// "tencent://message/?uin=" + `authorAccount` + "&Menu=yes".
Text AuthorContactUri(std::string_view authorAccount);

}  // namespace plimsar

#endif  // PLIMSAR_APP_CONFIG_H_
