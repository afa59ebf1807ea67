/*
 * Writes the side notes of one encrypt or decrypt, each begun by report() with the program's name;
 * the functions share no state, and the one that can interrupt a progress line finishes that line
 * before writing.
 */
#include "cli/output_notes.h"

#include <string>

#include "cli/command_line.h"
#include "cli/messages.h"
#include "crypt/decrypt_check.h"
#include "platform/host/host_files.h"

void report_swept_temporaries(const host::TemporaryOutput& output, std::ostream& err) {
  for (const std::string& name : output.swept()) {
    // A directory of "." stands for the working folder, so the bare name is shown; otherwise
    // directory "out" and name "t" give "out/t".
    const std::string path = output.directory() == "." ? name : output.directory() + "/" + name;
    report(err) << "removed " << quoted(path) << ", which looked like a temporary of clkbx\n";
  }
}

void report_left_temporary(const std::optional<host::LeftTemporary>& left, bool decrypting, std::ostream& err) {
  if (!left) return;
  report(err) << "the temporary file " << quoted(left->path) << " could not be removed ("
              << host::error_text(left->error) << "); it holds part of the output ("
              << (decrypting ? "plaintext" : "encrypted") << ")\n";
}

void report_other_names(const host::OutputTarget& replaced, const char* destination, std::ostream& err) {
  // The link count includes the replaced name itself: 1 means no other name, and 3 gives "2 other
  // names".
  if (!replaced.exists || replaced.links < 2) return;
  const uint64_t others = replaced.links - 1;
  report(err) << quoted(destination) << " had " << others
              << (others == 1 ? " other name (a hard link); it" : " other names (hard links); they") << " still hold"
              << (others == 1 ? "s" : "") << " the old contents\n";
}

std::string method_origin(const CommandLine& line, const char* config_read) {
  if (line.method != 0) return "from --method";
  if (config_read == nullptr) return "the built-in default";
  const std::string path = config_read;
  // A bare file name gets "./" so it reads as a path: "CLKBX.CNF" becomes "from ./CLKBX.CNF".
  return "from " + (path.find('/') == std::string::npos ? "./" + path : path);
}

bool note_doubtful_decrypt(const OutputSample& sample, const TransformSettings& settings, const std::string& output,
                           const std::string& origin, std::ostream& err, ProgressLine* progress) {
  // Encrypts are never judged; a decrypt is judged on the first sample.size bytes kept, with its
  // key and method.
  if (settings.mode == 'E' || !decrypt_looks_wrong(sample.bytes.data(), sample.size, settings.key, settings.method))
    return false;
  // Ends the progress line first, so the note starts on a line of its own.
  if (progress != nullptr) progress->finish();
  report(err) << output << " does not look like a decrypted file: wrong key or method? (method " << settings.method
              << ", " << origin << ")\n";
  return true;
}
