// The corpus table of the decrypt check: every file of a corpus folder
// (one sub-folder per kind of file) is encrypted with each method and
// several keys, then decrypted with the right key, a key one character off,
// an unrelated key and each wrong method, and the check is asked about each
// output. Prints, per kind and method, how many right-key decrypts drew the
// note and how many wrong ones did. Only the first four blocks of a file are
// ciphered: the check reads no more, and every block is ciphered on its own.
//   bench_decrypt_check CORPUS_DIR [--misses]
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "crypt/cipher.h"
#include "crypt/decrypt_check.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr std::array<const char*, 4> kKeys = {"tiger7", "Blue Lagoon 1987", "q", "correct horse battery staple"};
constexpr const char* kUnrelatedKey = "zebra-Crossing 55";
constexpr int kMethods = 5;

// The key with its middle character moved to the next printable one.
std::string one_off(const std::string& key) {
  std::string off = key;
  char& c = off[off.size() / 2];
  c = c == '~' ? '!' : static_cast<char>(c + 1);
  return off;
}

void cipher_all(Bytes& data, const char* key, int method, char mode) {
  for (std::size_t at = 0; at < data.size() || (at == data.size() && data.size() % 16384 == 0 && at == 0);) {
    const std::size_t n = std::min<std::size_t>(16384, data.size() - at);
    cipher_block(data.data() + at, static_cast<int16_t>(n), key, static_cast<CipherMethod>(method), mode);
    at += n;
    if (n < 16384) break;
  }
}

struct Tally {
  int right = 0;
  int right_notes = 0;
  int wrong = 0;
  int wrong_notes = 0;
  int unchanged = 0;  // a wrong key or method that gave the file back (method 2's 16 segment lengths)
};

const char* sign_name(DecryptSign sign) {
  switch (sign) {
    case DecryptSign::none: return "none";
    case DecryptSign::other_method: return "other_method";
    case DecryptSign::one_key_position: return "one_key_position";
    case DecryptSign::other_segments: return "other_segments";
    case DecryptSign::structured_noise: return "structured_noise";
    case DecryptSign::hidden_structure: return "hidden_structure";
  }
  return "?";
}

Bytes read_start(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  Bytes bytes(kDecryptSampleBytes);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

std::string percent(int part, int whole) {
  if (whole == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", 100.0 * part / whole);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR [--misses]\n", argv[0]);
    return 2;
  }
  const bool misses = argc > 2 && std::strcmp(argv[2], "--misses") == 0;
  std::map<std::string, std::array<Tally, kMethods>> table;
  // Structured files that are neither compressed nor of 1000 bytes or less:
  // where the bytes can tell.
  std::array<Tally, kMethods> telling{};
  int files = 0;
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(argv[1], fs::directory_options::follow_directory_symlink))
    if (entry.is_regular_file()) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) {
    const std::string kind = path.parent_path().filename().string();
    const Bytes plain = read_start(path);
    ++files;
    const bool compressed = kind == "gzip" || kind == "zip" || kind == "office" || kind == "png" || kind == "jpeg" ||
                            kind == "gif" || kind == "random";
    const bool tells = !compressed && fs::file_size(path) > 1000;
    for (int method = 1; method <= kMethods; ++method) {
      Tally& tally = table[kind][static_cast<std::size_t>(method - 1)];
      Tally& told = tells ? telling[static_cast<std::size_t>(method - 1)] : tally;
      for (const char* key : kKeys) {
        Bytes cipher = plain;
        cipher_all(cipher, key, method, 'E');
        const std::string off = one_off(key);
        struct Case {
          std::string key;
          int method;
          const char* what;
        };
        std::vector<Case> cases = {{key, method, "right"},
                                   {off, method, "one-off"},
                                   {kUnrelatedKey, method, "unrelated"}};
        for (int other = 1; other <= kMethods; ++other)
          if (other != method) cases.push_back({key, other, "method"});
        for (const Case& c : cases) {
          Bytes output = cipher;
          cipher_all(output, c.key.c_str(), c.method, 'D');
          const DecryptCheck check =
              check_decrypt_output(output.data(), output.size(), c.key.c_str(), static_cast<CipherMethod>(c.method));
          const bool note = check.verdict == DecryptVerdict::suspect;
          const bool right = std::strcmp(c.what, "right") == 0;
          if (right) {
            ++tally.right;
            tally.right_notes += note ? 1 : 0;
          } else if (output == plain) {
            ++tally.unchanged;
          } else {
            ++tally.wrong;
            tally.wrong_notes += note ? 1 : 0;
            if (&told != &tally) {
              ++told.wrong;
              told.wrong_notes += note ? 1 : 0;
            }
          }
          if (misses && (right == note) && !(output == plain && !right))
            std::printf("%s: %s method %d key '%s' decrypted as %d with '%s' (%s): %s\n",
                        right ? "NOTE ON RIGHT KEY" : "miss", path.c_str(), method, key, c.method, c.key.c_str(),
                        c.what, sign_name(check.sign));
        }
      }
    }
  }

  std::printf("Decrypt check on %d files, keys:", files);
  for (const char* key : kKeys) std::printf(" '%s'", key);
  std::printf("; one character off, unrelated '%s', each wrong method\n", kUnrelatedKey);
  std::printf("%-12s", "kind");
  for (int method = 1; method <= kMethods; ++method) std::printf(" | m%d right   wrong notes     ", method);
  std::printf("\n");
  std::array<Tally, kMethods> structured{};
  std::array<Tally, kMethods> everything{};
  for (const auto& [kind, tallies] : table) {
    std::printf("%-12s", kind.c_str());
    for (std::size_t m = 0; m < kMethods; ++m) {
      const Tally& t = tallies[m];
      std::printf(" | %3d/%-4d %4d/%-4d %6s", t.right_notes, t.right, t.wrong_notes, t.wrong,
                  percent(t.wrong_notes, t.wrong).c_str());
      for (auto* sum : {&everything[m], kind == "random" ? nullptr : &structured[m]}) {
        if (sum == nullptr) continue;
        sum->right += t.right;
        sum->right_notes += t.right_notes;
        sum->wrong += t.wrong;
        sum->wrong_notes += t.wrong_notes;
        sum->unchanged += t.unchanged;
      }
    }
    std::printf("\n");
  }
  for (const auto& [name, sums] :
       {std::pair{"structured", structured}, std::pair{"all", everything}, std::pair{"telling*", telling}}) {
    std::printf("%-12s", name);
    for (const Tally& t : sums)
      std::printf(" | %3d/%-4d %4d/%-4d %6s", t.right_notes, t.right, t.wrong_notes, t.wrong,
                  percent(t.wrong_notes, t.wrong).c_str());
    std::printf("\n");
  }
  int right_notes = 0;
  int unchanged = 0;
  for (const Tally& t : everything) {
    right_notes += t.right_notes;
    unchanged += t.unchanged;
  }
  std::printf(
      "* structured files of more than 1000 bytes, compressed kinds (gzip, zip, office, png, jpeg, gif) "
      "left out\n");
  std::printf("right-key notes in all: %d; wrong keys or methods that gave the file back (not counted): %d\n",
              right_notes, unchanged);
  return 0;
}
