// The pictures directory as xdg-user-dirs keeps it: the file's setting with
// $HOME put in, the last one counting, the environment's and the home
// directory after it.
#include "platform/posix/posix_user_dirs.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "support/temp_directory.hpp"

namespace ornavel {
namespace {

// Checks the lookup at two levels: a table of file texts goes straight to the parser with the home
// path as an argument, while the fixture's test asks for the directory with real environment
// variables and files in a temporary directory. That second test adds its sources one after
// another, so each expectation rests on everything set before it. The fixture clears the three
// variables first and puts them back afterwards.
TEST(PicturesIn, TheFilesSettingWithHomePutIn) {
  struct Case {
    const char* text;
    const char* want;
  };
  // An empty want means the text gives no setting: a relative path, a missing closing quote, a
  // commented line and a longer key all end that way.
  const Case cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/u/Pictures"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/u/Bilder"},
      {"XDG_PICTURES_DIR=\"/srv/shots\"", "/srv/shots"},
      {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/u"},
      {"XDG_PICTURES_DIR=\"$HOME/My \\\"Shots\\\"\"\n", "/home/u/My \"Shots\""},
      {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/u/b"},
      {"XDG_PICTURES_DIR=\"relative/path\"\n", ""},
      {"XDG_PICTURES_DIR=\"$HOME/unclosed\n", ""},
      {"#XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", ""},
      {"XDG_PICTURES_DIRS=\"$HOME/Pictures\"\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(user_dirs::pictures_in(c.text, "/home/u"), c.want) << c.text;
}

class PicturesDirectory : public testing::InTempDirectory {
 protected:
  void SetUp() override {
    InTempDirectory::SetUp();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_PICTURES_DIR"}) {
      const char* value = ::getenv(name);
      // The value is copied because unsetenv follows, and had keeps a variable that was unset
      // apart from one set to nothing.
      saved_.push_back({name, value != nullptr, value != nullptr ? value : ""});
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    for (const Saved& s : saved_) s.had ? ::setenv(s.name, s.value.c_str(), 1) : ::unsetenv(s.name);
    InTempDirectory::TearDown();
  }
  struct Saved {
    const char* name;
    bool had;
    std::string value;
  };
  std::vector<Saved> saved_;
};

TEST_F(PicturesDirectory, TheFileThenTheEnvironmentThenHome) {
  EXPECT_EQ(user_dirs::pictures_directory(), "");  // no home at all
  ::setenv("HOME", dir_.c_str(), 1);
  EXPECT_EQ(user_dirs::pictures_directory(), dir_);
  ::setenv("XDG_PICTURES_DIR", "/from/environment", 1);
  EXPECT_EQ(user_dirs::pictures_directory(), "/from/environment");
  // Made relative to the working directory, which has to be dir_, the value of HOME, for the
  // lookup to find it.
  ASSERT_EQ(::mkdir(".config", 0755), 0);
  write_file(".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
  EXPECT_EQ(user_dirs::pictures_directory(), dir_ + "/Pictures");
  ASSERT_EQ(::mkdir("elsewhere", 0755), 0);
  // Both files exist from here on, so the differing paths tell which one was read.
  write_file("elsewhere/user-dirs.dirs", "XDG_PICTURES_DIR=\"/srv/shots\"\n");
  ::setenv("XDG_CONFIG_HOME", (dir_ + "/elsewhere").c_str(), 1);
  EXPECT_EQ(user_dirs::pictures_directory(), "/srv/shots");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not a place: the default one
  EXPECT_EQ(user_dirs::pictures_directory(), dir_ + "/Pictures");
}

}  // namespace
}  // namespace ornavel
