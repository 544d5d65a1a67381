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

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_directory.hpp"

namespace ornavel {
namespace {

// A frame whose pixels and palette make every mistake of order or scale show:
// each pixel's index depends on x and y, and every palette entry differs.
struct TestFrame {
  TestFrame() {
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) pixels[y * 320 + x] = static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF);
    for (int i = 0; i < 256; ++i) {
      palette[i] = Rgb6{static_cast<std::uint8_t>(i & 63), static_cast<std::uint8_t>((i >> 2) & 63),
                        static_cast<std::uint8_t>((63 - i) & 63)};
    }
  }
  FrameView view() const { return {pixels.data(), palette.data(), &changes}; }
  std::array<std::uint8_t, 320 * 200> pixels{};
  std::array<Rgb6, 256> palette{};
  std::uint64_t changes = 1;
};

struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::string failure;
};

Decoded decode(const std::vector<std::uint8_t>& bytes) {
  Decoded d;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    d.failure = image.message;
    return d;
  }
  image.format = PNG_FORMAT_RGB;
  d.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr)) {
    d.failure = image.message;
    return d;
  }
  d.width = static_cast<int>(image.width);
  d.height = static_cast<int>(image.height);
  return d;
}

std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The colour the frame gives the picture's pixel (x, y) at `scale`.
std::array<std::uint8_t, 3> expected_at(const TestFrame& f, int scale, int x, int y) {
  const Rgb6 c = f.palette[f.pixels[(y / scale) * 320 + x / scale]];
  return {eight_bit_level(c.r), eight_bit_level(c.g), eight_bit_level(c.b)};
}

TEST(EncodePng, EveryPixelInItsColourAtEveryScale) {
  const auto frame = std::make_unique<TestFrame>();
  for (int scale : {1, 3, 8}) {
    SCOPED_TRACE(scale);
    std::string failure;
    const std::vector<std::uint8_t> bytes = encode_png(frame->view(), scale, failure);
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
        if (!std::equal(want.begin(), want.end(), p) && wrong++ < 3) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
        }
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(EncodePng, LevelsUseTheFullRange) {
  EXPECT_EQ(eight_bit_level(0), 0);
  EXPECT_EQ(eight_bit_level(1), 4);
  EXPECT_EQ(eight_bit_level(32), 130);
  EXPECT_EQ(eight_bit_level(63), 255);
}

TEST(EncodePng, AScaleOutsideOneToEightIsRefused) {
  const auto frame = std::make_unique<TestFrame>();
  for (int scale : {0, 9, -1}) {
    std::string failure;
    EXPECT_TRUE(encode_png(frame->view(), scale, failure).empty()) << scale;
    EXPECT_NE(failure, "");
  }
}

// A seam in which one call fails with a chosen errno.
struct Faults {
  enum Call { kNone, kOpen, kWrite, kShortWrites, kFsync, kClose, kRename } call = kNone;
  int error = 0;
  int opens_taken = 0;  // how many names were already taken (EEXIST) before the real open
};
Faults faults;

int faulty_open(const char* path, int flags, mode_t mode) {
  if (faults.opens_taken > 0) {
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
  if (faults.call == Faults::kWrite) {
    errno = faults.error;
    return -1;
  }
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
int faulty_rename_keeping(const char* from, const char* to) {
  if (faults.call == Faults::kRename) {
    errno = faults.error;
    return -1;
  }
  return PictureFileCalls::real().rename_keeping(from, to);
}

const PictureFileCalls kFaulty{faulty_open,   faulty_write,          faulty_fsync,
                               faulty_close,  faulty_rename,         faulty_rename_keeping,
                               PictureFileCalls::real().unlink};

class PictureFile : public testing::InTempDirectory {
 protected:
  void TearDown() override {
    faults = Faults{};
    InTempDirectory::TearDown();
  }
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
  bool write(const std::string& path, PictureFiles::Existing existing, std::string& failure,
             const PictureFileCalls& calls = PictureFileCalls::real()) {
    PngPictureFiles files(calls);
    return files.write_png(path, frame_->view(), 2, existing, failure);
  }
  std::unique_ptr<TestFrame> frame_ = std::make_unique<TestFrame>();
};

TEST_F(PictureFile, AWrittenFileHoldsThePictureAndNothingElseIsLeft) {
  ASSERT_EQ(::mkdir("sub", 0755), 0);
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
}

TEST_F(PictureFile, TheFileGetsTheUsualPermissions) {
  const mode_t before = ::umask(022);
  std::string failure;
  ASSERT_TRUE(write("c.png", PictureFiles::Existing::kReplace, failure)) << failure;
  ::umask(before);
  struct stat info {};
  ASSERT_EQ(::stat("c.png", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(PictureFile, AnExistingFileIsReplacedOrKeptAsAsked) {
  write_file("c.png", "old bytes");
  std::string failure;
  EXPECT_FALSE(write("c.png", PictureFiles::Existing::kKeep, failure));
  EXPECT_EQ(failure, "a file of that name exists");
  const std::vector<std::uint8_t> old = file_bytes("c.png");
  EXPECT_EQ(std::string(old.begin(), old.end()), "old bytes");
  EXPECT_EQ(listing(), (std::set<std::string>{"c.png"}));

  ASSERT_TRUE(write("c.png", PictureFiles::Existing::kReplace, failure)) << failure;
  EXPECT_EQ(decode(file_bytes("c.png")).width, 640);

  ASSERT_TRUE(write("new.png", PictureFiles::Existing::kKeep, failure)) << failure;
  EXPECT_EQ(decode(file_bytes("new.png")).width, 640);
  EXPECT_EQ(listing(), (std::set<std::string>{"c.png", "new.png"}));
}

// Whatever fails, the old file stays as it was and no temporary file is left.
TEST_F(PictureFile, EveryFailureLeavesTheDirectoryAsItWas) {
  struct Case {
    Faults::Call call;
    int error;
    std::string failure;
  };
  const Case cases[] = {
      {Faults::kOpen, EACCES, "cannot create a file beside it: Permission denied"},
      {Faults::kOpen, EROFS, "cannot create a file beside it: Read-only file system"},
      {Faults::kWrite, ENOSPC, "cannot write: No space left on device"},
      {Faults::kWrite, EIO, "cannot write: Input/output error"},
      {Faults::kFsync, EIO, "cannot write: Input/output error"},
      {Faults::kClose, EDQUOT, "cannot write: Disk quota exceeded"},
      {Faults::kRename, EISDIR, "cannot put it in place: Is a directory"},
      {Faults::kRename, EXDEV, "cannot put it in place: Invalid cross-device link"},
  };
  for (const Case& c : cases) {
    for (auto existing : {PictureFiles::Existing::kReplace, PictureFiles::Existing::kKeep}) {
      SCOPED_TRACE(c.failure);
      write_file("keep.png", "old bytes");
      faults.call = c.call;
      faults.error = c.error;
      std::string failure;
      EXPECT_FALSE(write("keep.png", existing, failure, kFaulty));
      EXPECT_EQ(failure, c.failure);
      EXPECT_FALSE(write("new.png", existing, failure, kFaulty));
      faults = Faults{};
      EXPECT_EQ(listing(), (std::set<std::string>{"keep.png"}));
      const std::vector<std::uint8_t> old = file_bytes("keep.png");
      EXPECT_EQ(std::string(old.begin(), old.end()), "old bytes");
    }
  }
}

TEST_F(PictureFile, ShortWritesAndTakenTemporaryNamesChangeNothing) {
  faults.call = Faults::kShortWrites;
  faults.opens_taken = 3;
  std::string failure;
  ASSERT_TRUE(write("c.png", PictureFiles::Existing::kReplace, failure, kFaulty)) << failure;
  faults = Faults{};
  EXPECT_EQ(decode(file_bytes("c.png")).width, 640);
  EXPECT_EQ(listing(), (std::set<std::string>{"c.png"}));
}

TEST_F(PictureFile, RealFailuresOfTheFileSystem) {
  std::string failure;
  EXPECT_FALSE(write("nowhere/c.png", PictureFiles::Existing::kReplace, failure));
  EXPECT_EQ(failure, "cannot create a file beside it: No such file or directory");
  ASSERT_EQ(::mkdir("taken.png", 0755), 0);
  write_file("taken.png/inside", "x");
  EXPECT_FALSE(write("taken.png", PictureFiles::Existing::kReplace, failure));
  EXPECT_EQ(failure, "cannot put it in place: Is a directory");
  EXPECT_FALSE(write("taken.png", PictureFiles::Existing::kKeep, failure));
  EXPECT_EQ(failure, "a file of that name exists");
  EXPECT_EQ(listing(), (std::set<std::string>{"taken.png"}));
  if (::geteuid() != 0) {
    ASSERT_EQ(::mkdir("locked", 0555), 0);
    EXPECT_FALSE(write("locked/c.png", PictureFiles::Existing::kReplace, failure));
    EXPECT_EQ(failure, "cannot create a file beside it: Permission denied");
  }
}

}  // namespace
}  // namespace ornavel
