/*
 * Tests RuleFiles and the shipped rules file against real files in a temporary folder of each
 * test's own. Rules follow the built-ins in the order the files are given. An edited file takes
 * effect at the next Snapshot. A file's mistakes are reported once per change of its bytes. The
 * shipped rules turn known site addresses into embed players while refusing near misses.
 * FetchAndResolvePlay is driven with a lambda that counts its calls and returns the fixture page
 * in place of a fetch.
 */
#include "resolve/rule_set.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "resolve/mini_play.h"

namespace plimsar {

namespace {


// A folder of its own under the temporary folder, removed afterwards.
class RuleFilesTest : public ::testing::Test {
 protected:
  // The folder is named after the test, so tests never share files. remove_all first clears
  // anything an earlier aborted run left behind.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("plimsar_rules_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Writes `bytes` to the file `name` of the folder; its location.
  RuleFileLocation Write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = folder_ / name;
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the next Snapshot reads it.
    std::ofstream(path, std::ios::binary) << bytes;
    // The shown path is the bare name, which is what the report checks search for.
    return {path, Text(name)};
  }

  // The bytes of the file `name` of the folder.
  std::string Read(const std::string& name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path folder_;
};

// One address rule named `name` taking "<key>/(\w+)" to "http://<key>.player/$1".
std::string AddressRule(const std::string& name, const std::string& key) {
  return "[[rule]]\nname = '" + name + "'\naddress = '" + key + "/(\\w+)'\nplayer = 'http://" + key +
         ".player/$1'\n";
}

TEST_F(RuleFilesTest, BuiltInsThenUserFileThenShippedFile) {
  // The third location names a file that does not exist: it adds no rules and no report.
  RuleFiles files({Write("user.toml", AddressRule("u1", "both") + AddressRule("u2", "user")),
                   Write("shipped.toml", AddressRule("s1", "both") + AddressRule("s2", "shipped")),
                   {folder_ / "missing.toml", "missing.toml"}});
  std::vector<Text> reports;
  const RuleSet rules = files.Snapshot("t.example", &reports);
  EXPECT_TRUE(reports.empty());
  // 3 built-ins, plus 2 user rules, plus 2 shipped rules, make 7.
  ASSERT_EQ(rules.size(), 7u);
  const char* names[] = {"优酷", "土豆", "乐视", "u1", "u2", "s1", "s2"};
  for (size_t i = 0; i < rules.size(); ++i) EXPECT_EQ(rules[i].name, names[i]);

  // The first matching rule of the first source wins; a built-in page match
  // beats every file rule.
  struct Case {
    const char* address;
    const char* page;
    const char* rule;
    const char* player;
  };
  // In case v4 the first built-in matches the page before any file rule. In case v5 the third
  // built-in matches, but its file: result is no web address, so resolution falls through to u1.
  // In case v6 no rule has the key "none", and the data: result is refused.
  const Case cases[] = {
      {"x://both/v1", "", "u1", "http://both.player/v1"},
      {"x://shipped/v2", "", "s2", "http://shipped.player/v2"},
      {"x://user/v3", "", "u2", "http://user.player/v3"},
      {"x://both/v4", "<param value=\"http://h/a.swf\" >", "优酷", "http://h/a.swf"},
      {"x://both/v5", "value=\"file:///etc/passwd;autoplay=0", "u1", "http://both.player/v5"},
      {"x://none/v6", "value=\"data:text/html,<b>;autoplay=0", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    int fetches = 0;
    const PlayOutcome outcome = FetchAndResolvePlay(
        c.address, [&](std::string_view address) { ++fetches; EXPECT_EQ(address, c.address); return Text(c.page); },
        rules);
    // Exactly one fetch, even when only an address rule ends up matching.
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(outcome.ruleName, c.rule);
    EXPECT_EQ(outcome.playerAddress, c.player);
  }
}

TEST_F(RuleFilesTest, EditsApplyAtOnceAndMistakesAreReportedOncePerChange) {
  const RuleFileLocation user = Write("user.toml", AddressRule("one", "a"));
  RuleFiles files({user});
  std::vector<Text> reports;
  // back() is the last rule in the set, which is the file's own.
  EXPECT_EQ(files.Snapshot("t", &reports).back().name, "one");

  Write("user.toml", AddressRule("two", "a"));
  // The rewritten bytes differ from the last read, so the file is parsed again and the new rule
  // replaces the old one.
  EXPECT_EQ(files.Snapshot("t", &reports).back().name, "two");
  EXPECT_TRUE(reports.empty());

  const std::string broken = AddressRule("good", "a") + "[[rule]]\nname = 'bad'\npage = '('\nplayer = '$1'\n";
  Write("user.toml", broken);
  RuleSet rules = files.Snapshot("t", &reports);
  EXPECT_EQ(rules.back().name, "good");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("user.toml"), Text::npos) << reports[0];
  EXPECT_NE(reports[0].find("第 7 行"), Text::npos) << reports[0];

  // The same mistake is not reported again while the file stays as it is, and
  // the program never writes the file.
  files.Snapshot("t", &reports);
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(Read("user.toml"), broken);

  Write("user.toml", "[[rule]\n");
  rules = files.Snapshot("t", &reports);
  EXPECT_EQ(rules.size(), 3u);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_NE(reports[1].find("第 1 行"), Text::npos) << reports[1];

  // Once the file is gone its bytes become nothing, which differs from the last read. It is parsed
  // to no rules and no mistakes, so the rule count drops and no report is added.
  std::filesystem::remove(user.path);
  EXPECT_EQ(files.Snapshot("t", &reports).size(), 3u);
  EXPECT_EQ(reports.size(), 2u);
}

// Each shipped rule against real-shaped addresses, and addresses it must not
// take. The shipped file is the one the program finds (the build puts a copy
// beside the Windows test program).
TEST(ShippedRules, TodaysSitesBecomeTheirEmbedPlayers) {
  const std::optional<RuleFileLocation> shipped = ShippedRulesFile();
  ASSERT_TRUE(shipped.has_value());
  RuleFiles files({*shipped});
  std::vector<Text> reports;
  const RuleSet rules = files.Snapshot("t", &reports);
  ASSERT_TRUE(reports.empty()) << reports[0];
  // More than the 3 built-ins means the file gave at least one rule.
  ASSERT_GT(rules.size(), 3u) << shipped->path;

  struct Case {
    const char* address;
    const char* player;  // empty: no rule may take it
    const char* referer;
  };
  // An empty player means no rule may take the address. Those rows cover ids one character short
  // or long, trailing text after an id, a site address inside another address's query, a file:
  // address and the empty address.
  const Case cases[] = {
      {"https://v.youku.com/v_show/id_XNTk0NjQ4NzA4MA==.html", "https://player.youku.com/embed/XNTk0NjQ4NzA4MA==", ""},
      {"http://v.youku.com/v_show/id_XMTM2MTA1NjYyNA==.html?spm=a2h0c.8166622", "https://player.youku.com/embed/XMTM2MTA1NjYyNA==", ""},
      {"https://play.tudou.com/v_show/id_XNjA5NjYxNTkwOA==.html", "https://player.youku.com/embed/XNjA5NjYxNTkwOA==", ""},
      {"https://www.bilibili.com/video/BV1GJ411x7h7/?spm_id_from=333", "https://player.bilibili.com/player.html?bvid=BV1GJ411x7h7", ""},
      {"https://m.bilibili.com/video/BV1xx411c7mD", "https://player.bilibili.com/player.html?bvid=BV1xx411c7mD", ""},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", "https://www.youtube.com/embed/dQw4w9WgXcQ", "https://www.youtube.com/"},
      {"https://www.youtube.com/watch?feature=share&v=dQw4w9WgXcQ&t=42", "https://www.youtube.com/embed/dQw4w9WgXcQ", "https://www.youtube.com/"},
      {"https://youtu.be/dQw4w9WgXcQ?si=abc", "https://www.youtube.com/embed/dQw4w9WgXcQ", "https://www.youtube.com/"},
      {"https://www.youtube.com/shorts/aqz-KE-bpKQ", "https://www.youtube.com/embed/aqz-KE-bpKQ", "https://www.youtube.com/"},
      {"https://vimeo.com/76979871", "https://player.vimeo.com/video/76979871", ""},
      {"https://vimeo.com/channels/staffpicks", "", ""},
      {"https://vimeo.com/76979871abc", "", ""},
      {"https://www.youtube.com/watch?v=short", "", ""},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQQ", "", ""},
      {"https://www.youtube.com/@channel", "", ""},
      {"https://www.bilibili.com/video/av170001", "", ""},
      {"https://www.bilibili.com/video/BV1GJ411x7h", "", ""},
      {"https://v.youku.com/v_show/id_.html", "", ""},
      {"https://evil.example/?u=https://v.youku.com/v_show/id_XNTk0NjQ4NzA4MA==.html", "", ""},
      {"file:///home/u/v.youku.com/v_show/id_X.html", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // The page is empty, so only address rules can match.
    const PlayOutcome outcome = ResolvePlay(c.address, "", rules);
    EXPECT_EQ(outcome.playerAddress, c.player) << c.address;
    EXPECT_EQ(outcome.referer, c.referer) << c.address;
  }
}

}  // namespace

}  // namespace plimsar
