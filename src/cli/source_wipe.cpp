#include "cli/source_wipe.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "cli/commands.h"
#include "cli/messages.h"
#include "crypt/cipher.h"
#include "platform/dos/dos_host.h"
#include "platform/host/disk_flush.h"
#include "platform/host/host_files.h"

namespace {

// Reads until `count` bytes are in or the file ends: the count read, -1 on
// an error (its errno value in `error`).
int32_t read_fully(dos::File& file, uint8_t* buffer, int32_t count, int& error) {
  int32_t got = 0;
  while (got < count) {
    const int32_t part = file.read(buffer + got, static_cast<uint32_t>(count - got));
    if (part < 0) {
      error = dos::last_error();
      return -1;
    }
    if (part == 0) break;
    got += part;
  }
  return got;
}

void report_kept(const CheckedOutput& checked, const std::string& why, std::ostream& err) {
  report(err) << quoted(checked.source_name) << " was kept: " << why << '\n';
}

}  // namespace

bool output_gives_back_source(dos::File& output, dos::File& source, const TransformSettings& settings, int& error) {
  // Every block of the output was made from the block of the source at the
  // same place, on its own: block by block, the inverse gives it back.
  std::vector<uint8_t> back(kCipherBlockBytes);
  std::vector<uint8_t> original(kCipherBlockBytes);
  const WorkMode inverse = settings.mode == 'E' ? 'D' : 'E';
  for (;;) {
    const int32_t got = read_fully(output, back.data(), kCipherBlockBytes, error);
    const int32_t expected = got < 0 ? -1 : read_fully(source, original.data(), kCipherBlockBytes, error);
    if (got < 0 || expected < 0) return false;
    if (got != expected) return false;
    cipher_block(back.data(), static_cast<int16_t>(got), settings.key, settings.method, inverse);
    if (std::memcmp(back.data(), original.data(), static_cast<std::size_t>(got)) != 0) return false;
    if (got < kCipherBlockBytes) return true;
  }
}

bool wipe_checked_source(const CheckedOutput& checked, const TransformSettings& settings, bool quiet,
                         std::ostream& err) {
  const std::string output_label = quoted(checked.output_path);
  host::Opened output = host::open_for_reading(checked.output_path.c_str());
  if (!output.file) {
    report_kept(checked,
                "its output " + output_label + " could not be read back: " + host::problem_text(output.problem), err);
    return false;
  }
  // The same inode: naming the output and putting it in place moved its
  // change time on, which stands for the birth time where there is none.
  const std::optional<host::FileIdentity> reopened = host::identity_of_file(output.file);
  if (!reopened || !dos::same_inode(*reopened, checked.output)) {
    report_kept(checked, "its output " + output_label + " was replaced by another file meanwhile", err);
    return false;
  }
  // The good copy is on the disk before the source is touched: without the
  // flushes, a power cut during the wipe could find the wiped source and an
  // output whose name reached the disk before its data. The pages dropped
  // make the comparison read what the device gives back.
  if (const int error = host::flush_file(output.file)) {
    report_kept(checked, "its output " + output_label + " could not be forced to the disk: " + host::error_text(error),
                err);
    return false;
  }
  if (const int error = host::flush_folder_of(checked.output_path)) {
    report_kept(checked,
                "the folder of its output " + output_label +
                    " could not be forced to the disk: " + host::error_text(error),
                err);
    return false;
  }
  if (const int error = host::drop_cached_pages(output.file)) {
    report_kept(checked, "its output " + output_label + " could not be read from the disk: " + host::error_text(error),
                err);
    return false;
  }
  // Opened as the wipe opens it: never through a link, and only a file its
  // owner may write.
  host::Opened source = host::open_for_update(checked.source_name);
  if (!source.file) {
    report_kept(checked, "it cannot be wiped: " + host::problem_text(source.problem), err);
    return false;
  }
  if (!checked.source || host::identity_of_file(source.file) != checked.source) {
    report_kept(checked, "it was replaced by another file since it was read", err);
    return false;
  }
  int error = 0;
  if (!output_gives_back_source(output.file, source.file, settings, error)) {
    if (error != 0)
      report_kept(checked, "reading it and its output back failed: " + host::error_text(error), err);
    else
      report_kept(checked, "its output " + output_label + " read back does not give it back", err);
    return false;
  }
  output.file.close();
  return wipe_opened_file(checked.source_name, source, quiet, err);
}
