#include "cli/batch_commands.h"

#include <string>

#include "cli/batch_key.h"
#include "cli/progress_line.h"
#include "config/config_file.h"
#include "config/config_store.h"
#include "crypt/cipher.h"
#include "crypt/file_transform.h"
#include "platform/host/host_files.h"
#include "platform/host/output_target.h"
#include "platform/host/secret_text.h"
#include "platform/host/temporary_output.h"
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
  const host::ScopedClear forget_loaded(&loaded, sizeof loaded);  // it holds the stored keys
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

// The method asked for, or else the configuration's default; 0 when neither is one.
int method_of(const CommandLine& line, const ConfigRecord& config, std::ostream& err) {
  if (line.method != 0) return line.method;
  const int method = config.default_method_value();
  if (method >= 1 && method <= 5) return method;
  err << "clkbx: the configuration's default method " << method << " is not 1 to 5; give --method\n";
  return 0;
}

void report_target_problem(const host::Problem& problem, const char* source_name, const char* destination_name,
                           std::ostream& err) {
  if (problem.failure == host::Failure::same_as_source)
    err << "clkbx: " << quoted(destination_name) << " is the same file as " << quoted(source_name) << '\n';
  else
    err << "clkbx: cannot create " << quoted(destination_name) << ": " << host::problem_text(problem) << '\n';
}

// The key comes from standard input when no stored key, key file or
// terminal gives it. That input must not be one of the command's own files
// (`< SOURCE`): the file's first line would be taken for the key.
bool key_input_is_a_named_file(const CommandLine& line, const host::Opened& source, const host::OutputTarget& target,
                               std::ostream& err) {
  if (line.key_slot != 0 || line.key_file != nullptr || (host::is_terminal(0) && host::has_controlling_terminal()))
    return false;
  const auto input = host::identity_of_descriptor(0);
  if (!input) return false;
  const char* named = nullptr;
  if (input == host::identity_of_file(source.file))
    named = line.files[0];
  else if (target.exists && *input == target.identity)
    named = line.files[1];
  if (named == nullptr) return false;
  err << "clkbx: standard input is " << quoted(named) << "; the key is not read from a file being processed\n";
  return true;
}

// The progress line's observer, when the line is shown.
BlockObserver progress_observer(ProgressLine& progress, uint64_t& done) {
  return [&progress, &done](const BlockTrace& block) {
    done += static_cast<uint64_t>(block.size);
    progress.update(done);
  };
}

// Transforms the open source into the temporary and puts it in place.
// True when the destination now holds the complete output; otherwise the
// destination is as it was and the message names the true cause.
bool write_output(const CommandLine& line, host::Opened& source, host::TemporaryOutput& output,
                  const TransformSettings& settings, std::ostream& err) {
  const char* source_name = line.files[0];
  const char* destination_name = line.files[1];
  const int64_t length = source.file.length64();
  const bool show_progress = !line.quiet && host::is_terminal(2);
  ProgressLine progress(err, show_progress, settings.mode == 'E' ? "encrypting" : "decrypting",
                        length < 0 ? 0 : static_cast<uint64_t>(length));
  uint64_t done = 0;
  const TransformResult result =
      transform_file(source.file, output.file(), settings, show_progress ? progress_observer(progress, done) : nullptr);
  progress.finish();
  source.file.close();

  switch (result.status) {
    case TransformStatus::done:
      if (const host::Problem lost = output.close()) {
        err << "clkbx: error writing " << quoted(destination_name) << ": " << host::problem_text(lost);
        break;
      }
      if (const host::Problem problem = output.commit()) {
        err << "clkbx: cannot create " << quoted(destination_name) << ": " << host::problem_text(problem);
        break;
      }
      return true;
    case TransformStatus::read_failed:
      err << "clkbx: error reading " << quoted(source_name) << ": " << host::error_text(result.error);
      break;
    case TransformStatus::write_failed:
      err << "clkbx: error writing " << quoted(destination_name) << ": " << host::error_text(result.error);
      break;
    case TransformStatus::no_memory:
      err << "clkbx: not enough memory";
      break;
  }
  err << "; " << quoted(destination_name) << " not written\n";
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
  const host::ScopedClear forget_config(&config, sizeof config);  // it holds the stored keys
  if (!load_config(line, config, err)) return kExitFailed;
  const int method = method_of(line, config, err);
  if (method == 0) return kExitFailed;

  host::Opened source = host::open_for_reading(source_name);
  if (!source.file) {
    err << "clkbx: cannot open " << quoted(source_name) << ": " << host::problem_text(source.problem) << '\n';
    return kExitFailed;
  }
  // Refused before the key is asked for, as the full-screen command does.
  host::OutputExpectation expected;
  expected.replace_any = line.force;
  const host::TargetCheck check = host::check_output_target(destination_name, source.file, expected);
  if (check.problem) {
    report_target_problem(check.problem, source_name, destination_name, err);
    return kExitFailed;
  }
  if (key_input_is_a_named_file(line, source, check.target, err)) return kExitFailed;

  const KeyResult key = obtain_key(KeySource{line.key_slot, line.key_file, encrypting}, config);
  if (!key.error.empty()) {
    err << "clkbx: " << key.error << '\n';
    return kExitFailed;
  }

  host::TemporaryOutput output;
  if (const host::Problem problem = output.create(check.target)) {
    err << "clkbx: cannot create a temporary file beside " << quoted(destination_name) << ": "
        << host::problem_text(problem) << "; nothing written\n";
    return kExitFailed;
  }
  const TransformSettings settings{key.key.c_str(), static_cast<CipherMethod>(method), encrypting ? 'E' : 'D'};
  return write_output(line, source, output, settings, err) ? kExitDone : kExitFailed;
}
