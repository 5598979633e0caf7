/*
 * Builds the compiled-in configuration from the shipped hosts joined with fixed paths. The fixture
 * variant swaps every host for one loopback origin and keeps those paths.
 */
#include "app/config.h"

namespace plimsar {

namespace {

// The paths of the shipped addresses, shared by the fixture configuration.
constexpr std::string_view kSharePath = "/s/1kTnVrJx";
constexpr std::string_view kTutorialVideoPath = "/player.php/sid/XNTQ2MzE4NzQ0/v.swf";
constexpr std::string_view kUpdateNoticePath = "/zelvio/item/5c3a1e8f2b7d4c16ea4d";

Text Join(std::string_view a, std::string_view b, std::string_view c) {
  Text t(a);
  t += b;
  t += c;
  return t;
}

}  // namespace

ProgramConfig DefaultProgramConfig() {
  ProgramConfig c;
  c.sharePageUrl = Join("http://", "pan.baidu.com", kSharePath);
  c.tutorialVideoUrl = Join("http://", "player.youku.com", kTutorialVideoPath);
  c.updateNoticeUrl = Join("http://", "hi.baidu.com", kUpdateNoticePath);
  c.tudouWebHost = "www.tudou.com";
  c.connectivityProbeUrl = "http://www.163.com/";
  c.authorAccount = "1054873269";
  return c;
}

ProgramConfig FixtureProgramConfig(std::string_view origin, std::string_view probeUrl) {
  ProgramConfig c = DefaultProgramConfig();
  c.sharePageUrl = Join("http://", origin, kSharePath);
  c.tutorialVideoUrl = Join("http://", origin, kTutorialVideoPath);
  c.updateNoticeUrl = Join("http://", origin, kUpdateNoticePath);
  // The Tudou host takes the origin as it is, port included.
  c.tudouWebHost = Text(origin);
  c.connectivityProbeUrl = Text(probeUrl);
  return c;
}

Text AuthorContactUri(std::string_view authorAccount) {
  return Join("tencent://message/?uin=", authorAccount, "&Menu=yes");
}

}  // namespace plimsar
