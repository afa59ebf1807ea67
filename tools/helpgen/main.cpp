// helpgen <texts-dir> <output-dir>: builds the help and manual files from
// their page sources; see helpgen_lib.h for the source format.
#include <exception>
#include <iostream>

#include "helpgen_lib.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: helpgen <texts-dir> <output-dir>\n";
    return 2;
  }
  try {
    helpgen::Problems problems;
    const bool ok = helpgen::generate(argv[1], argv[2], problems);
    for (const auto& problem : problems) std::cerr << "helpgen: " << problem << '\n';
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "helpgen: " << e.what() << '\n';
    return 1;
  }
}
