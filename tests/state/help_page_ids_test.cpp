// Every named help and manual location has its page, and every page its name:
// the names are read from the header's source and the pages from the page
// sources' file names, so a page renamed, renumbered or removed shows here.
#include "state/help_page_ids.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// "0110-output-exists.txt" -> "OutputExists"; empty for a name of another form.
std::string name_of_page(const std::string& file) {
  static const std::regex form(R"(^[0-9]+-([a-z0-9-]+)\.txt$)");
  std::smatch match;
  if (!std::regex_match(file, match, form)) return {};
  std::string name;
  bool upper = true;
  for (const char c : match[1].str()) {
    if (c == '-') {
      upper = true;
    } else {
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      upper = false;
    }
  }
  return name;
}

// Each page of one book, by name, with its location id.
std::map<std::string, int> pages_of(const fs::path& folder) {
  std::map<std::string, int> pages;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string file = entry.path().filename().string();
    if (file.ends_with(".txt")) pages[name_of_page(file)] = std::stoi(file);
  }
  return pages;
}

TEST(HelpPageIds, EveryNamedLocationHasItsPageAndEveryPageItsName) {
  const fs::path src = CLKBX_SOURCE_DIR;
  std::ifstream header(src / "state/help_page_ids.h");
  ASSERT_TRUE(header) << "cannot read the header's source";
  std::stringstream text;
  text << header.rdbuf();
  const std::string source = text.str();

  std::map<std::string, std::map<std::string, int>> named;  // book -> name -> id
  static const std::regex constant(R"(inline constexpr uint16_t k(Help|Manual)(\w+) = ([0-9]+);)");
  for (auto it = std::sregex_iterator(source.begin(), source.end(), constant); it != std::sregex_iterator(); ++it)
    named[(*it)[1] == "Help" ? "help" : "manual"][(*it)[2]] = std::stoi((*it)[3]);
  for (const char* book : {"help", "manual"}) {
    const std::map<std::string, int> pages = pages_of(src / "help/texts" / book);
    ASSERT_FALSE(pages.empty()) << book;
    EXPECT_EQ(named[book], pages) << book;
  }
  // The names seen by the compiler are the ones read above.
  EXPECT_EQ(named["help"]["OutputExists"], kHelpOutputExists);
  EXPECT_EQ(named["manual"]["AtAGlance"], kManualAtAGlance);
}

}  // namespace
