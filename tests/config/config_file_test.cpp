// The configuration defaults and the start-up load: which files are taken,
// that a taken file becomes live byte for byte, and that everything else
// leaves the display's defaults in both copies.
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "help/help_index.h"
#include "platform/pc/fixed_text.h"
#include "platform/pc/pc.h"
#include "state/config_record.h"
#include "support/headless.h"
#include "support/temp_dir.h"

namespace {

using Image = std::array<uint8_t, 484>;

Image image_of(const ConfigRecord& record) {
  Image bytes{};
  std::memcpy(bytes.data(), &record, bytes.size());
  return bytes;
}

std::string as_file(const Image& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// The image the defaults must produce, written out byte by byte.
Image default_image(std::array<uint8_t, 6> colors) {
  Image bytes{};
  for (size_t k = 0; k < colors.size(); ++k) bytes[1 + k] = colors[k];
  bytes[8] = 4;  // reserved word, little-endian
  bytes[10] = 'Y';
  bytes[482] = 5;  // default method, little-endian
  return bytes;
}

const Image kColorDefaults = default_image({3, 0, 4, 1, 14, 3});
const Image kMonochromeDefaults = default_image({15, 1, 7, 1, 8, 0});

class ConfigFileTest : public testsupport::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    live_config = ConfigRecord{};
    work_config = ConfigRecord{};
    copy_text(config_file_name, file().c_str());
  }

  std::string file() const { return (dir.path() / "CLKBX.CNF").string(); }

  // Defaults for the attached display, then the load, as start-up runs them.
  int start_up() {
    config_defaults();
    const int taken = config_load();
    reload_help_indexes();
    return taken;
  }

  testsupport::TempDir dir;
};

TEST_F(ConfigFileTest, DefaultsFollowTheDisplayAndNamedBytesOnly) {
  config_defaults();
  EXPECT_EQ(image_of(live_config), kColorDefaults);

  backend.set_color(false);
  pc::attach(backend);  // power on again as a monochrome machine
  config_defaults();
  EXPECT_EQ(image_of(live_config), kMonochromeDefaults);
}

TEST_F(ConfigFileTest, NoFileLeavesTheDefaultsInBothCopies) {
  EXPECT_EQ(start_up(), 0);
  EXPECT_EQ(image_of(live_config), kColorDefaults);
  EXPECT_EQ(image_of(work_config), kColorDefaults);
}

TEST_F(ConfigFileTest, ValidFileBecomesLiveByteForByte) {
  // Every field away from its default, the reserved bytes included, and
  // leftovers after the NULs of the texts, which are part of the image.
  Image bytes{};
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(k * 7 + 1);
  bytes[0] = 0;
  bytes[7] = 0xAB;
  bytes[8] = 0x34;
  bytes[9] = 0x12;
  bytes[10] = 'N';
  std::memcpy(&bytes[11], "C:\\NOWHERE\0", 11);
  std::memcpy(&bytes[72], "SECRET\0", 7);
  bytes[482] = 3;
  bytes[483] = 0;
  dir.write("CLKBX.CNF", as_file(bytes));

  EXPECT_EQ(start_up(), 1);
  EXPECT_EQ(image_of(live_config), bytes);
  EXPECT_EQ(image_of(work_config), bytes);
  EXPECT_EQ(live_config.reserved, 0xAB);
  EXPECT_EQ(live_config.reserved_word_value(), 0x1234);
  EXPECT_EQ(live_config.default_method_value(), 3);
  EXPECT_STREQ(live_config.help_path, "C:\\NOWHERE");
  EXPECT_STREQ(live_config.keys[0], "SECRET");
}

TEST_F(ConfigFileTest, FileOfZerosIsTaken) {
  dir.write("CLKBX.CNF", std::string(484, '\0'));
  EXPECT_EQ(start_up(), 1);
  EXPECT_EQ(image_of(live_config), Image{});
  EXPECT_EQ(image_of(work_config), Image{});
}

TEST_F(ConfigFileTest, WrongSizeOrMarkerKeepsTheDefaults) {
  Image marked{};
  marked[0] = 1;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"483 bytes", std::string(483, '\0')},
      {"485 bytes", std::string(485, '\0')},
      {"first byte 1", as_file(marked)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("CLKBX.CNF", c.bytes);
    live_config = ConfigRecord{};
    work_config.marker = 9;  // stale edits must not survive the load
    EXPECT_EQ(start_up(), -1) << "a file there, but no configuration";
    EXPECT_EQ(image_of(live_config), kColorDefaults);
    EXPECT_EQ(image_of(work_config), kColorDefaults);
  }
}

TEST_F(ConfigFileTest, HelpIndexesAreReadFromTheLoadedHelpPath) {
  // One index record for location 20 in the directory the file names.
  std::string index(300, '\xFF');
  const char record[6] = {20, 0, 7, 0, 0, 0};
  index.replace(0, 6, record, 6);
  dir.write("help/CLKBXHlp.INX", index);
  dir.write("help/CLKBXMan.INX", index);

  Image bytes = kColorDefaults;
  const std::string help_dir = (dir.path() / "help").string();
  ASSERT_LE(help_dir.size(), 60u);
  std::memcpy(&bytes[11], help_dir.c_str(), help_dir.size() + 1);
  dir.write("CLKBX.CNF", as_file(bytes));

  ASSERT_EQ(start_up(), 1);
  const IndexEntry* help = find_index_entry(help_index, 20);
  const IndexEntry* manual = find_index_entry(manual_index, 20);
  ASSERT_NE(help, nullptr);
  ASSERT_NE(manual, nullptr);
  EXPECT_EQ(help->offset, 7u);
  EXPECT_EQ(manual->offset, 7u);
}

// Random files of random sizes: exactly those of 484 bytes that start with 0
// are taken, unchanged; every other leaves the defaults in both copies.
TEST_F(ConfigFileTest, RandomFilesAreTakenExactlyWhenValid) {
  std::mt19937 random(4841);
  constexpr size_t kSizes[] = {0, 1, 483, 484, 484, 484, 485, 968};
  int taken = 0;
  for (int round = 0; round < 300; ++round) {
    size_t size = random() % 3 == 0 ? random() % 1000 : kSizes[random() % std::size(kSizes)];
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    if (size > 0 && random() % 2 == 0) bytes[0] = '\0';
    dir.write("CLKBX.CNF", bytes);

    const bool valid = size == 484 && bytes[0] == '\0';
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << size << " bytes");
    ASSERT_EQ(start_up(), valid ? 1 : -1);
    const Image expected = valid ? [&] {
      Image image{};
      std::memcpy(image.data(), bytes.data(), image.size());
      return image;
    }()
                                 : kColorDefaults;
    ASSERT_EQ(image_of(live_config), expected);
    ASSERT_EQ(image_of(work_config), expected);
    taken += valid ? 1 : 0;
  }
  EXPECT_GT(taken, 20);  // the draw must exercise the accepting path too
}

}  // namespace
