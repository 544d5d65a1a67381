// Picture files: libpng's PNG holds exactly the frame's colours, each pixel as
// a scale x scale block; the file appears whole or not at all, and every
// failing system call leaves the directory as it was.
#include "platform/png/png_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_directory.hpp"

namespace ornavel {
namespace {

// A frame whose pixels and palette make every mistake of order or scale show:
// each pixel's index depends on x and y, and every palette entry differs.
struct TestFrame {
  // The index is (x * 7 + y * 13) mod 256: (1, 0) gives 7 and (0, 1) gives 13, so swapped axes
  // show. Since 7 is odd, the 320 pixels of one row already use all 256 palette entries.
  TestFrame() {
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) pixels[y * 320 + x] = static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF);
    // Red and blue repeat every 64 entries, and green tells the four quarters apart. Entry 0 is
    // (0, 0, 63) and entry 64 is (0, 16, 63), so dropping the top bits of an index changes the
    // colour. Every level stays within the six bits 0 to 63.
    for (int i = 0; i < 256; ++i) {
      palette[i] = Rgb6{static_cast<std::uint8_t>(i & 63), static_cast<std::uint8_t>((i >> 2) & 63),
                        static_cast<std::uint8_t>((63 - i) & 63)};
    }
  }
  // The view is built from the addresses of this frame's own arrays and counter, so the frame has
  // to stay alive for as long as a view of it is in use.
  FrameView view() const { return {pixels.data(), palette.data(), &changes}; }
  std::array<std::uint8_t, 320 * 200> pixels{};
  std::array<Rgb6, 256> palette{};
  std::uint64_t changes = 1;
};

// After a successful decode, failure is empty and rgb holds three bytes a pixel, row after row
// without padding. After a failed one, width and height are still 0, so a test that only checks
// the width fails as well.
struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::string failure;
};

// Reads through libpng's simplified interface in two steps, header first and pixels second. An
// error comes back as libpng's own message in failure instead of ending the test here, so the
// caller decides how to report it.
Decoded decode(const std::vector<std::uint8_t>& bytes) {
  Decoded d;
  png_image image;
  // libpng requires the structure to be zeroed and its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    d.failure = image.message;
    return d;
  }
  // The format must be chosen before the size is asked for, because PNG_IMAGE_SIZE depends on it.
  // With three channels, a 640 x 400 picture needs 768000 bytes.
  image.format = PNG_FORMAT_RGB;
  d.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, which is what the pixel arithmetic in the tests
  // relies on. libpng releases its read state in this call whether it succeeds or not, so no
  // separate free is needed.
  if (!png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr)) {
    d.failure = image.message;
    return d;
  }
  d.width = static_cast<int>(image.width);
  d.height = static_cast<int>(image.height);
  return d;
}

// A file that cannot be opened gives an empty vector, not an error. Passed on to decode, that ends
// in a failure text and a width of 0, so a missing picture still fails the tests that look at it.
std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The colour the frame gives the picture's pixel (x, y) at `scale`.
std::array<std::uint8_t, 3> expected_at(const TestFrame& f, int scale, int x, int y) {
  // Integer division maps every pixel of a block back to its one source pixel. At scale 3, picture
  // pixel (5, 4) comes from column 1, row 1, which is pixels[321] with index 20 and palette entry
  // (20, 5, 43).
  const Rgb6 c = f.palette[f.pixels[(y / scale) * 320 + x / scale]];
  return {eight_bit_level(c.r), eight_bit_level(c.g), eight_bit_level(c.b)};
}

TEST(EncodePng, EveryPixelInItsColourAtEveryScale) {
  const auto frame = std::make_unique<TestFrame>();
  for (int scale : {1, 3, 8}) {
    SCOPED_TRACE(scale);
    std::string failure;
    const std::vector<std::uint8_t> bytes = encode_png(frame->view(), scale, failure);
    // These checks are ASSERTs because the loop below indexes d.rgb by the decoded size; going on
    // after a failed decode would read from an empty vector.
    ASSERT_FALSE(bytes.empty()) << failure;
    const Decoded d = decode(bytes);
    ASSERT_EQ(d.failure, "");
    ASSERT_EQ(d.width, 320 * scale);
    ASSERT_EQ(d.height, 200 * scale);
    int wrong = 0;
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) {
        const std::uint8_t* p = &d.rgb[(static_cast<std::size_t>(y) * d.width + x) * 3];
        const auto want = expected_at(*frame, scale, x, y);
        // wrong++ runs only for a pixel that differs, so all the differences are counted but just
        // the first three are printed. A swapped channel at scale 8 could otherwise report up to
        // 4096000 pixels.
        if (!std::equal(want.begin(), want.end(), p) && wrong++ < 3) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
        }
      }
    EXPECT_EQ(wrong, 0);
  }
}

// Six-bit levels have to reach both ends of the eight-bit range. A bare shift by two would turn 63
// into 252 and 32 into 128, and the last two checks would catch it.
TEST(EncodePng, LevelsUseTheFullRange) {
  EXPECT_EQ(eight_bit_level(0), 0);
  EXPECT_EQ(eight_bit_level(1), 4);
  EXPECT_EQ(eight_bit_level(32), 130);
  EXPECT_EQ(eight_bit_level(63), 255);
}

TEST(EncodePng, AScaleOutsideOneToEightIsRefused) {
  const auto frame = std::make_unique<TestFrame>();
  // 0 and 9 lie just outside the allowed range on either side, and -1 covers negative values.
  // Refusal shows in two ways, an empty result and a text in failure.
  for (int scale : {0, 9, -1}) {
    std::string failure;
    EXPECT_TRUE(encode_png(frame->view(), scale, failure).empty()) << scale;
    EXPECT_NE(failure, "");
  }
}

// A seam in which one call fails with a chosen errno, and the file system
// may have no unnamed files.
struct Faults {
  // One fault is active at a time. kShortWrites is the odd one out: it makes no call fail, it only
  // limits how much each write accepts, so a correct writer still succeeds under it.
  enum Call { kNone, kOpen, kWrite, kShortWrites, kFsync, kClose, kRename, kLink } call = kNone;
  int error = 0;
  bool named_only = false;  // O_TMPFILE refused, as on a file system without it
  int opens_taken = 0;      // how many temporary names were already taken (EEXIST) before the real open
  // The two counters record attempts, including those that then fail through opens_taken or kOpen.
  // An unnamed open refused because of named_only is not counted.
  int unnamed_opens = 0;
  int named_opens = 0;
  std::function<void()> on_write;  // called at the first write
};
// The replacement calls below have the system calls' own parameters and no room for a context, so
// they all read this one global. It has to be set up before each write and cleared after each
// test.
Faults faults;

// On Linux O_TMPFILE contains the O_DIRECTORY bit as well, so all its bits must be compared. A
// test for any common bit would also take a plain directory open for an unnamed file.
bool unnamed(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

int faulty_open(const char* path, int flags, mode_t mode) {
  // This refusal comes before the counting, so a test of the named way can expect unnamed_opens to
  // be 0 even though the unnamed way was tried first.
  if (unnamed(flags) && faults.named_only) {
    errno = EOPNOTSUPP;
    return -1;
  }
  ++(unnamed(flags) ? faults.unnamed_opens : faults.named_opens);
  // Each taken name uses up one count, so the retries come to an end: with opens_taken at 3, three
  // named opens fail with EEXIST, the fourth goes through, and named_opens ends at 4.
  if (!unnamed(flags) && faults.opens_taken > 0) {
    --faults.opens_taken;
    errno = EEXIST;
    return -1;
  }
  if (faults.call == Faults::kOpen) {
    errno = faults.error;
    return -1;
  }
  return PictureFileCalls::real().open(path, flags, mode);
}
ssize_t faulty_write(int fd, const void* bytes, size_t count) {
  // The exchange empties on_write before the old function runs, so it is called once per setup,
  // however many writes follow.
  if (faults.on_write) std::exchange(faults.on_write, nullptr)();
  if (faults.call == Faults::kWrite) {
    errno = faults.error;
    return -1;
  }
  // At most five bytes are taken per call and the true count is returned, so 12 bytes need writes
  // of 5, 5 and 2. A writer that ignores the returned count would produce a damaged picture.
  if (faults.call == Faults::kShortWrites) return PictureFileCalls::real().write(fd, bytes, count > 5 ? 5 : count);
  return PictureFileCalls::real().write(fd, bytes, count);
}
int faulty_fsync(int fd) {
  if (faults.call == Faults::kFsync) {
    errno = faults.error;
    return -1;
  }
  return PictureFileCalls::real().fsync(fd);
}
int faulty_close(int fd) {
  if (faults.call == Faults::kClose) {
    // The descriptor is really closed before the error is reported. Otherwise every injected close
    // failure would leave an open descriptor behind in the test process. errno is set afterwards
    // so that the real close cannot overwrite it.
    PictureFileCalls::real().close(fd);
    errno = faults.error;
    return -1;
  }
  return PictureFileCalls::real().close(fd);
}
int faulty_rename(const char* from, const char* to) {
  if (faults.call == Faults::kRename) {
    errno = faults.error;
    return -1;
  }
  return PictureFileCalls::real().rename(from, to);
}
// kRename fails this call and the replacing rename alike, so a test picks the step that puts the
// file in place without knowing which of the two the writer uses.
int faulty_rename_keeping(const char* from, const char* to) {
  if (faults.call == Faults::kRename) {
    errno = faults.error;
    return -1;
  }
  return PictureFileCalls::real().rename_keeping(from, to);
}
int faulty_link_unnamed(int fd, const char* to) {
  if (faults.call == Faults::kLink) {
    errno = faults.error;
    return -1;
  }
  return PictureFileCalls::real().link_unnamed(fd, to);
}
// Placing over an existing file is the rename's step for an unnamed file.
int faulty_replace_with_unnamed(int fd, const char* temporary, const char* to) {
  if (faults.call == Faults::kRename) {
    errno = faults.error;
    return -1;
  }
  return PictureFileCalls::real().replace_with_unnamed(fd, temporary, to);
}

// The entries are matched by position. Fsync and close share a signature, and so do the two
// renames, so swapping either pair would still compile and inject the fault into the wrong step.
// unlink stays the real call, so the removal of temporaries always works.
const PictureFileCalls kFaulty{faulty_open,         faulty_write,         faulty_fsync,
                               faulty_close,        faulty_rename,        faulty_rename_keeping,
                               PictureFileCalls::real().unlink,           faulty_link_unnamed,
                               faulty_replace_with_unnamed};

// Both ways of writing: through an unnamed file, and through a named
// temporary file where the file system has no unnamed ones.
constexpr bool kWays[] = {false, true};
const char* way(bool named_only) { return named_only ? "named temporary" : "unnamed file"; }

// This replaces the whole state, including the chosen call, the error and the counters. Set a
// fault after calling it, since one set before is lost.
void reset_faults(bool named_only) {
  faults = Faults{};
  faults.named_only = named_only;
}

// Fixture for whole-file tests: each write goes through kFaulty, so the global faults decide what
// fails, and comparing the complete directory listing afterwards exposes any leftover file.
class PictureFile : public testing::InTempDirectory {
 protected:
  void TearDown() override {
    // An ASSERT can leave a test in the middle with a fault still set; clearing it here keeps it
    // out of the next test.
    faults = Faults{};
    InTempDirectory::TearDown();
  }
  // Only "." and ".." are skipped, so hidden files count too; the temporary files have names that
  // begin with a dot and would otherwise go unnoticed. The set makes the order of readdir
  // irrelevant.
  static std::set<std::string> listing(const std::string& directory = ".") {
    std::set<std::string> names;
    DIR* dir = ::opendir(directory.c_str());
    while (dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(dir);
    return names;
  }
  static std::string text_of(const std::string& path) {
    const std::vector<std::uint8_t> bytes = file_bytes(path);
    return {bytes.begin(), bytes.end()};
  }
  bool write(const std::string& path, PictureFiles::Existing existing, std::string& failure) {
    PngPictureFiles files(kFaulty);
    // The scale of 2 is why the tests expect pictures of 640 x 400.
    return files.write_png(path, frame_->view(), 2, existing, failure);
  }
  std::unique_ptr<TestFrame> frame_ = std::make_unique<TestFrame>();
};

TEST_F(PictureFile, AWrittenFileHoldsThePictureAndNothingElseIsLeft) {
  for (bool named_only : kWays) {
    SCOPED_TRACE(way(named_only));
    reset_faults(named_only);
    ASSERT_EQ(::mkdir("sub", 0755), 0);
    // The three forms of path are a bare name, a relative path with a directory and an absolute
    // path. The temporary must land beside the target in each case, and the listings below check
    // both directories.
    for (const std::string& path : {std::string("c.png"), std::string("sub/c.png"), dir_ + "/sub/abs.png"}) {
      SCOPED_TRACE(path);
      std::string failure;
      ASSERT_TRUE(write(path, PictureFiles::Existing::kReplace, failure)) << failure;
      const Decoded d = decode(file_bytes(path));
      EXPECT_EQ(d.failure, "");
      EXPECT_EQ(d.width, 640);
      EXPECT_EQ(d.height, 400);
      EXPECT_TRUE(std::equal(d.rgb.begin(), d.rgb.begin() + 3, expected_at(*frame_, 2, 0, 0).begin()));
    }
    EXPECT_EQ(listing(), (std::set<std::string>{"c.png", "sub"}));
    EXPECT_EQ(listing("sub"), (std::set<std::string>{"abs.png", "c.png"}));
    // The way asked for was the way taken.
    EXPECT_EQ(faults.unnamed_opens, named_only ? 0 : 3);
    EXPECT_EQ(faults.named_opens, named_only ? 3 : 0);
    // The second round makes the same directory again, and mkdir would fail if it were still
    // there.
    ASSERT_EQ(std::system("rm -r c.png sub"), 0);
  }
}

TEST_F(PictureFile, TheFileGetsTheUsualPermissions) {
  for (bool named_only : kWays) {
    SCOPED_TRACE(way(named_only));
    reset_faults(named_only);
    // The mask is fixed so that the result does not depend on the user's setting: 0666 without the
    // bits of 022 is 0644. An unnamed and a named file must both end up with it.
    const mode_t before = ::umask(022);
    std::string failure;
    ASSERT_TRUE(write(named_only ? "n.png" : "u.png", PictureFiles::Existing::kReplace, failure)) << failure;
    ::umask(before);
    struct stat info {};
    ASSERT_EQ(::stat(named_only ? "n.png" : "u.png", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
  }
}

// An existing file is replaced by a rename, never written into: a second
// link to the old file keeps the old bytes.
TEST_F(PictureFile, AnExistingFileIsReplacedOrKeptAsAsked) {
  for (bool named_only : kWays) {
    SCOPED_TRACE(way(named_only));
    reset_faults(named_only);
    write_file("c.png", "old bytes");
    ASSERT_EQ(::link("c.png", "old-link"), 0);
    std::string failure;
    EXPECT_FALSE(write("c.png", PictureFiles::Existing::kKeep, failure));
    EXPECT_EQ(failure, "a file of that name exists");
    EXPECT_EQ(text_of("c.png"), "old bytes");
    EXPECT_EQ(listing(), (std::set<std::string>{"c.png", "old-link"}));

    ASSERT_TRUE(write("c.png", PictureFiles::Existing::kReplace, failure)) << failure;
    EXPECT_EQ(decode(file_bytes("c.png")).width, 640);
    EXPECT_EQ(text_of("old-link"), "old bytes");

    // The other half of kKeep: it refuses only a name that is taken, and a free one is written as
    // usual.
    ASSERT_TRUE(write("new.png", PictureFiles::Existing::kKeep, failure)) << failure;
    EXPECT_EQ(decode(file_bytes("new.png")).width, 640);
    EXPECT_EQ(listing(), (std::set<std::string>{"c.png", "new.png", "old-link"}));
    ASSERT_EQ(std::system("rm c.png new.png old-link"), 0);
  }
}

// Whatever fails, the old file stays as it was and no temporary file is left.
TEST_F(PictureFile, EveryFailureLeavesTheDirectoryAsItWas) {
  struct Case {
    Faults::Call call;
    int error;
    std::string failure;
    bool named_only;  // a step only that way has
  };
  const Case cases[] = {
      {Faults::kOpen, EACCES, "cannot create a file beside it: Permission denied", false},
      {Faults::kOpen, EROFS, "cannot create a file beside it: Read-only file system", false},
      {Faults::kWrite, ENOSPC, "cannot write: No space left on device", false},
      {Faults::kWrite, EIO, "cannot write: Input/output error", false},
      {Faults::kWrite, EFBIG, "cannot write: File too large", false},
      {Faults::kFsync, EIO, "cannot write: Input/output error", false},
      {Faults::kRename, EISDIR, "cannot put it in place: Is a directory", false},
      {Faults::kRename, EXDEV, "cannot put it in place: Invalid cross-device link", false},
      {Faults::kClose, EDQUOT, "cannot write: Disk quota exceeded", true},
  };
  for (bool named_only : kWays) {
    for (const Case& c : cases) {
      // The close failure is tried only with a named temporary, so the unnamed round leaves it
      // out.
      if (c.named_only && !named_only) continue;
      for (auto existing : {PictureFiles::Existing::kReplace, PictureFiles::Existing::kKeep}) {
        SCOPED_TRACE(std::string(way(named_only)) + ": " + c.failure);
        write_file("keep.png", "old bytes");
        reset_faults(named_only);
        faults.call = c.call;
        faults.error = c.error;
        std::string failure;
        // Under kKeep a rename fault also ends in a refusal, but because keep.png exists. That is
        // why the text is compared only where the injected fault is the cause.
        EXPECT_FALSE(write("keep.png", existing, failure));
        // Only a file there can fail to be replaced.
        if (c.call != Faults::kRename || existing == PictureFiles::Existing::kReplace) {
          EXPECT_EQ(failure, c.failure);
        }
        // A free name is not tried with a rename fault, because an unnamed file can reach a free
        // name through link_unnamed, which kRename does not touch.
        if (c.call != Faults::kRename) {
          EXPECT_FALSE(write("new.png", existing, failure));
        }
        reset_faults(named_only);
        EXPECT_EQ(listing(), (std::set<std::string>{"keep.png"}));
        EXPECT_EQ(text_of("keep.png"), "old bytes");
      }
    }
  }
}

TEST_F(PictureFile, AFailingLinkOfTheUnnamedFileLeavesNothing) {
  reset_faults(false);
  faults.call = Faults::kLink;
  faults.error = ENOSPC;
  std::string failure;
  EXPECT_FALSE(write("c.png", PictureFiles::Existing::kKeep, failure));
  EXPECT_EQ(failure, "cannot put it in place: No space left on device");
  // An unnamed file has no directory entry until it is linked, so when the link fails there is
  // nothing to remove.
  EXPECT_TRUE(listing().empty());
}

TEST_F(PictureFile, ShortWritesAndTakenTemporaryNamesChangeNothing) {
  for (bool named_only : kWays) {
    SCOPED_TRACE(way(named_only));
    write_file("c.png", "old bytes");
    reset_faults(named_only);
    faults.call = Faults::kShortWrites;
    faults.opens_taken = 3;
    std::string failure;
    ASSERT_TRUE(write("c.png", PictureFiles::Existing::kReplace, failure)) << failure;
    EXPECT_EQ(decode(file_bytes("c.png")).width, 640);
    EXPECT_EQ(listing(), (std::set<std::string>{"c.png"}));
  }
  // The unnamed file's temporary name, taken: the next one.
  write_file(".c.png." + std::to_string(::getpid()) + "-0.tmp", "someone else's");
  reset_faults(false);
  std::string failure;
  ASSERT_TRUE(write("c.png", PictureFiles::Existing::kReplace, failure)) << failure;
  // The foreign file is still listed, so the writer neither took over nor removed a name it did
  // not create, and its own temporary is gone.
  EXPECT_EQ(listing(), (std::set<std::string>{"c.png", ".c.png." + std::to_string(::getpid()) + "-0.tmp"}));
}

TEST_F(PictureFile, RealFailuresOfTheFileSystem) {
  for (bool named_only : kWays) {
    SCOPED_TRACE(way(named_only));
    reset_faults(named_only);
    std::string failure;
    EXPECT_FALSE(write("nowhere/c.png", PictureFiles::Existing::kReplace, failure));
    EXPECT_EQ(failure, "cannot create a file beside it: No such file or directory");
    ASSERT_EQ(::mkdir("taken.png", 0755), 0);
    // The file inside lets the listing below prove that the directory was left alone, not replaced
    // or emptied.
    write_file("taken.png/inside", "x");
    EXPECT_FALSE(write("taken.png", PictureFiles::Existing::kReplace, failure));
    EXPECT_EQ(failure, "cannot put it in place: Is a directory");
    EXPECT_FALSE(write("taken.png", PictureFiles::Existing::kKeep, failure));
    EXPECT_EQ(failure, "a file of that name exists");
    EXPECT_EQ(listing(), (std::set<std::string>{"taken.png"}));
    EXPECT_EQ(listing("taken.png"), (std::set<std::string>{"inside"}));
    // Root is not held back by permission bits, so the locked directory would accept the file and
    // the check would fail.
    if (::geteuid() != 0) {
      ASSERT_EQ(::mkdir("locked", 0555), 0);
      EXPECT_FALSE(write("locked/c.png", PictureFiles::Existing::kReplace, failure));
      EXPECT_EQ(failure, "cannot create a file beside it: Permission denied");
      // rmdir succeeds only on an empty directory, so this also shows that nothing was left in it.
      ASSERT_EQ(::rmdir("locked"), 0);
    }
    ASSERT_EQ(std::system("rm -r taken.png"), 0);
  }
}

// Replacing goes through a child process: it must work, and say why it
// failed, also where children are reaped by the system.
TEST_F(PictureFile, ReplacingWorksWithChildrenReapedBySystem) {
  struct sigaction ignore {}, before {};
  // With SIGCHLD ignored, the kernel reaps children itself and waitpid ends with ECHILD, so a
  // writer that learns the outcome only from the child's exit status would lose it.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &before), 0);
  reset_faults(false);
  write_file("c.png", "old bytes");
  std::string failure;
  const bool written = write("c.png", PictureFiles::Existing::kReplace, failure);
  ASSERT_EQ(::mkdir("dir.png", 0755), 0);
  write_file("dir.png/inside", "x");
  const bool over_directory = write("dir.png", PictureFiles::Existing::kReplace, failure);
  ::sigaction(SIGCHLD, &before, nullptr);
  EXPECT_TRUE(written);
  EXPECT_EQ(decode(file_bytes("c.png")).width, 640);
  EXPECT_FALSE(over_directory);
  EXPECT_EQ(failure, "cannot put it in place: Is a directory");
  EXPECT_EQ(listing(), (std::set<std::string>{"c.png", "dir.png"}));
}

// In a child process (its own signal dispositions and limits): how it ended,
// as a wait status.
int in_child(const std::function<void()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    // A core file would be written to the current directory, which the tests list afterwards.
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    body();
    // _Exit runs no destructors or exit handlers, so the child cannot tear down the fixture and
    // delete the directory its parent is still using.
    std::_Exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

// A signal that ends the process in the middle of the write leaves the old
// file and nothing else, whichever way the file is written.
TEST_F(PictureFile, ASignalThatEndsTheProcessLeavesNoTemporary) {
  for (bool named_only : kWays) {
    // The default action of all four signals is to end the process.
    for (int number : {SIGTERM, SIGUSR1, SIGALRM, SIGHUP}) {
      SCOPED_TRACE(std::string(way(named_only)) + ": " + strsignal(number));
      write_file("c.png", "old bytes");
      const int status = in_child([&] {
        reset_faults(named_only);
        // The signal is sent at the first write, when the file has been opened but is not yet in
        // place. The fault is set in the child's own copy of the memory, so the parent's state
        // stays unchanged.
        faults.on_write = [number] { ::kill(::getpid(), number); };
        std::string failure;
        write("c.png", PictureFiles::Existing::kReplace, failure);
        std::_Exit(3);  // not reached: the signal ends the process
      });
      // The process has to die of the very signal that was sent. Had the write finished instead,
      // the child would exit with 3 and the printed status would be 768.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << status;
      EXPECT_EQ(listing(), (std::set<std::string>{"c.png"}));
      EXPECT_EQ(text_of("c.png"), "old bytes");
    }
  }
}

// Past the file size limit the write fails and says so; SIGXFSZ ends nothing
// and is as it was afterwards.
TEST_F(PictureFile, TheFileSizeLimitIsAFailedWrite) {
  for (bool named_only : kWays) {
    SCOPED_TRACE(way(named_only));
    write_file("c.png", "old bytes");
    const int status = in_child([&] {
      // 1024 bytes are too few for the picture. The limit is set in the child because it would
      // also hold for every later file the test process writes.
      rlimit small{1024, RLIM_INFINITY};
      ::setrlimit(RLIMIT_FSIZE, &small);
      reset_faults(named_only);
      std::string failure;
      // Each exit code names one broken promise: 4 for a write that succeeded, 5 for the wrong
      // text, 6 for a changed SIGXFSZ disposition. 0 comes from in_child when body returns.
      if (write("c.png", PictureFiles::Existing::kReplace, failure)) std::_Exit(4);
      if (failure != "cannot write: File too large") std::_Exit(5);
      struct sigaction now {};
      ::sigaction(SIGXFSZ, nullptr, &now);
      if (now.sa_handler != SIG_DFL) std::_Exit(6);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(listing(), (std::set<std::string>{"c.png"}));
    EXPECT_EQ(text_of("c.png"), "old bytes");
  }
}

// F12's files: a new name each time, never over a file, in the pictures
// directory when the current one refuses.
class NewPicture : public PictureFile {
 protected:
  // Returns the name that was really used, or an empty string with the reason in failure.
  std::string save(const std::string& name, std::string& failure) {
    PngPictureFiles files(kFaulty);
    return files.save_new(name, frame_->view(), failure);
  }
};

TEST_F(NewPicture, ATakenNameGetsTheNextNumber) {
  write_file("shot.png", "old");
  write_file("shot-3.png", "old");
  std::string failure;
  EXPECT_EQ(save("shot.png", failure), "shot-2.png") << failure;
  // The first save has just taken shot-2.png and shot-3.png was there from the start, so the
  // search goes on to 4.
  EXPECT_EQ(save("shot.png", failure), "shot-4.png") << failure;
  EXPECT_EQ(decode(file_bytes("shot-4.png")).width, 320);  // the screen's size
  EXPECT_EQ(text_of("shot.png"), "old");
  EXPECT_EQ(text_of("shot-3.png"), "old");
  EXPECT_EQ(listing(), (std::set<std::string>{"shot.png", "shot-2.png", "shot-3.png", "shot-4.png"}));
}

TEST_F(NewPicture, AnUnwritableDirectoryGivesWayToThePicturesDirectory) {
  ASSERT_EQ(::mkdir("config", 0755), 0);
  ASSERT_EQ(::mkdir("Pictures", 0755), 0);
  write_file("config/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + dir_ + "/Pictures\"\n");
  write_file("Pictures/shot.png", "old");
  const char* config_before = std::getenv("XDG_CONFIG_HOME");
  // The value is copied because the setenv below may invalidate the pointer that getenv returned.
  const std::string config_was = config_before != nullptr ? config_before : "";
  ::setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
  struct Restore {
    std::string was;
    bool had;
    // Being a destructor, this also runs when an ASSERT leaves the test early. had separates a
    // variable that was unset from one that was set but empty.
    ~Restore() { had ? ::setenv("XDG_CONFIG_HOME", was.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME"); }
  } restore{config_was, config_before != nullptr};
  for (int error : {EACCES, EROFS}) {
    reset_faults(false);
    faults.call = Faults::kOpen;  // the current directory refuses; the pictures directory too
    faults.error = error;
    std::string failure;
    EXPECT_EQ(save("shot.png", failure), "");
    EXPECT_EQ(failure, std::string("cannot create a file beside it: ") + std::strerror(error));
  }
  // Only the current directory refuses.
  PictureFileCalls calls = kFaulty;
  calls.open = [](const char* path, int flags, mode_t mode) {
    // The decision rests on the path alone: the bare name is refused with EACCES, and a path that
    // leads into Pictures reaches the real open.
    if (std::string(path).find("Pictures") == std::string::npos) {
      errno = EACCES;
      return -1;
    }
    return PictureFileCalls::real().open(path, flags, mode);
  };
  reset_faults(false);
  PngPictureFiles files(calls);
  std::string failure;
  // The numbering is applied afresh in the second directory, where shot.png is taken, and the
  // result is the full path instead of a bare name.
  EXPECT_EQ(files.save_new("shot.png", frame_->view(), failure), dir_ + "/Pictures/shot-2.png") << failure;
  EXPECT_EQ(decode(file_bytes("Pictures/shot-2.png")).width, 320);
  EXPECT_EQ(listing("Pictures"), (std::set<std::string>{"shot.png", "shot-2.png"}));
}

// Bytes already encoded (the explorer's view) take the same names.
TEST_F(NewPicture, EncodedBytesTakeTheSameNames) {
  write_file("view.png", "old");
  PngPictureFiles files(kFaulty);
  // These four bytes are no valid picture, so finding them unchanged in the file shows that
  // save_new_file stores what it is given without decoding or encoding it.
  const std::vector<std::uint8_t> bytes{'v', 'i', 'e', 'w'};
  std::string failure;
  EXPECT_EQ(files.save_new_file("view.png", bytes, failure), "view-2.png") << failure;
  EXPECT_EQ(text_of("view-2.png"), "view");
  EXPECT_EQ(text_of("view.png"), "old");
}

TEST_F(NewPicture, OtherFailuresAreNotTriedElsewhere) {
  reset_faults(false);
  faults.call = Faults::kWrite;
  faults.error = ENOSPC;
  std::string failure;
  EXPECT_EQ(save("shot.png", failure), "");
  EXPECT_EQ(failure, "cannot write: No space left on device");
  // A single open proves that a full disk is reported at once; a second attempt in the pictures
  // directory would have raised the count.
  EXPECT_EQ(faults.unnamed_opens, 1);
}

}  // namespace
}  // namespace ornavel
