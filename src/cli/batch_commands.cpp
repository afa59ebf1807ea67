#include "cli/batch_commands.h"

#include <string>

#include "cli/batch_key.h"
#include "cli/progress_line.h"
#include "config/config_file.h"
#include "config/config_store.h"
#include "crypt/cipher.h"
#include "crypt/file_transform.h"
#include "platform/host/host_files.h"
#include "platform/host/interrupt_cleanup.h"
#include "platform/terminal/host_terminal.h"

namespace {

// The configuration named by --config, which must be there, or else
// CLKBX.CNF as the full-screen program finds it, with its defaults in place
// of one missing or damaged.
bool load_config(const CommandLine& line, ConfigRecord& config, std::ostream& err) {
  config = ConfigRecord{};
  config.set_default_method(kDefaultMethod);
  const char* name = line.config != nullptr ? line.config : "CLKBX.CNF";
  ConfigRecord loaded{};
  switch (config_read(name, loaded)) {
    case ConfigRead::taken:
      config = loaded;
      return true;
    case ConfigRead::invalid:
      if (line.config == nullptr) return true;
      err << "clkbx: " << quoted(name) << " is not a configuration file\n";
      return false;
    case ConfigRead::not_opened:
      if (line.config == nullptr) return true;
      err << "clkbx: cannot open configuration file " << quoted(name) << "\n";
      return false;
  }
  return false;
}

}  // namespace

int run_batch(const CommandLine& line, std::ostream& out, std::ostream& err) {
  switch (line.command) {
    case BatchCommand::help:
      out << kUsageText;
      return kExitDone;
    case BatchCommand::version:
      out << kProgramName << ' ' << kProgramVersion << '\n';
      return kExitDone;
    case BatchCommand::encrypt:
    case BatchCommand::decrypt: {
      const int status = run_transform(line, err);
      cipher_forget_keys();  // the key text itself is cleared as run_transform ends
      return status;
    }
    case BatchCommand::stats:
      return run_stats(line, out, err);
    case BatchCommand::wipe:
      return run_wipe(line, err);
    case BatchCommand::full_screen:
      break;
  }
  return kExitUsage;
}

int run_transform(const CommandLine& line, std::ostream& err) {
  const bool encrypting = line.command == BatchCommand::encrypt;
  const char* source_name = line.files[0];
  const char* destination_name = line.files[1];

  ConfigRecord config;
  if (!load_config(line, config, err)) return kExitFailed;
  int method = line.method;
  if (method == 0) {
    method = config.default_method_value();
    if (method < 1 || method > 5) {
      err << "clkbx: the configuration's default method " << method << " is not 1 to 5; give --method\n";
      return kExitFailed;
    }
  }

  host::Opened source = host::open_for_reading(source_name);
  if (!source.file) {
    err << "clkbx: cannot open " << quoted(source_name) << ": " << host::problem_text(source.problem) << '\n';
    return kExitFailed;
  }
  // Refused before the key is asked for, as the full-screen command does.
  if (const host::Problem problem = host::output_problem(destination_name, line.force, source.file)) {
    if (problem.failure == host::Failure::same_as_source)
      err << "clkbx: " << quoted(destination_name) << " is the same file as " << quoted(source_name) << '\n';
    else
      err << "clkbx: cannot create " << quoted(destination_name) << ": " << host::problem_text(problem) << '\n';
    return kExitFailed;
  }

  const KeyResult key = obtain_key(KeySource{line.key_slot, line.key_file, encrypting}, config);
  if (!key.error.empty()) {
    err << "clkbx: " << key.error << '\n';
    return kExitFailed;
  }

  host::Opened destination = host::create_output(destination_name, line.force, source.file);
  if (!destination.file) {
    if (destination.problem.failure == host::Failure::same_as_source)
      err << "clkbx: " << quoted(destination_name) << " is the same file as " << quoted(source_name) << '\n';
    else
      err << "clkbx: cannot create " << quoted(destination_name) << ": "
          << host::problem_text(destination.problem) << '\n';
    return kExitFailed;
  }

  const int64_t length = source.file.length64();
  const bool show_progress = !line.quiet && host::is_terminal(2);
  ProgressLine progress(err, show_progress, encrypting ? "encrypting" : "decrypting",
                        length < 0 ? 0 : static_cast<uint64_t>(length));
  uint64_t done = 0;
  BlockObserver observer;
  if (show_progress) {
    observer = [&](const BlockTrace& block) {
      done += static_cast<uint64_t>(block.size);
      progress.update(done);
    };
  }
  const TransformSettings settings{key.key.c_str(), static_cast<CipherMethod>(method), encrypting ? 'E' : 'D'};
  TransformResult result;
  {
    // Interrupted, the program leaves no partial output either.
    const host::RemoveOnInterrupt cleanup(destination_name);
    result = transform_file(source.file, destination.file, settings, observer);
  }
  progress.finish();
  source.file.close();
  // A close that reports lost data is a failed write as well.
  const bool closed = destination.file.close();
  if (result.status == TransformStatus::done && closed) return kExitDone;

  // No partial output stays behind.
  int remove_error = 0;
  const bool removed = host::remove_file(destination_name, remove_error);
  switch (result.status) {
    case TransformStatus::read_failed:
      err << "clkbx: error reading " << quoted(source_name);
      break;
    case TransformStatus::no_memory:
      err << "clkbx: not enough memory";
      break;
    case TransformStatus::done:
    case TransformStatus::write_failed:
      err << "clkbx: error writing " << quoted(destination_name) << " (disk full, or a file size limit)";
      break;
  }
  if (removed)
    err << "; " << quoted(destination_name) << " removed\n";
  else
    err << "; the partial " << quoted(destination_name) << " could not be removed: " << host::error_text(remove_error)
        << '\n';
  return kExitFailed;
}
