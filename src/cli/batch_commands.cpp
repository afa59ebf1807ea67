#include "cli/batch_commands.h"

#include <string>

#include "cli/batch_key.h"
#include "cli/messages.h"
#include "cli/output_notes.h"
#include "cli/progress_line.h"
#include "config/config_file.h"
#include "config/config_store.h"
#include "crypt/cipher.h"
#include "crypt/file_transform.h"
#include "platform/host/host_files.h"
#include "platform/host/output_target.h"
#include "platform/host/secret_text.h"
#include "platform/host/stream_files.h"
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
      report(err) << quoted(name) << " is not a configuration file\n";
      return false;
    case ConfigRead::not_opened:
      if (line.config == nullptr) return true;
      report(err) << "cannot open configuration file " << quoted(name) << "\n";
      return false;
  }
  return false;
}

// The method asked for, or else the configuration's default; 0 when neither is one.
int method_of(const CommandLine& line, const ConfigRecord& config, std::ostream& err) {
  if (line.method != 0) return line.method;
  const int method = config.default_method_value();
  if (method >= 1 && method <= 5) return method;
  report(err) << "the configuration's default method " << method << " is not 1 to 5; give --method\n";
  return 0;
}

void report_target_problem(const host::Problem& problem, const char* source_name, const char* destination_name,
                           std::ostream& err) {
  if (problem.failure == host::Failure::same_as_source)
    report(err) << quoted(destination_name) << " is the same file as " << quoted(source_name) << '\n';
  else
    report(err) << "cannot create " << quoted(destination_name) << ": " << host::problem_text(problem) << '\n';
}

// A source of "-", or a pipe that is standard input under another name
// (/dev/stdin): its data, so the key cannot be read from it.
bool source_is_standard_input(const char* source_name, const dos::File& source) {
  return host::is_standard_stream_name(source_name) ||
         (!host::is_regular_file(source) && host::is_standard_input(source));
}

// The key comes from standard input when no stored key, key file or
// terminal gives it. That input must not be one of the command's own files
// (`< SOURCE`): the file's first line would be taken for the key.
// An operand as messages name it: "-" is one of the standard streams.
std::string label_of(const char* name, const char* stream) {
  return host::is_standard_stream_name(name) ? std::string(stream) : quoted(name);
}

// A key file that is the source or the destination under any name would
// give the data's first line as the key (and, for a "-" source read through
// /dev/stdin, take it out of the output).
bool key_file_is_a_named_file(const CommandLine& line, const host::Opened& source, const host::OutputTarget& target,
                              std::ostream& err) {
  const char* named = nullptr;
  if (host::path_reaches_file(line.key_file, source.file))
    named = line.files[0];
  else if (target.exists && host::identity_of(line.key_file) == target.identity)
    named = line.files[1];
  if (named == nullptr) return false;
  report(err) << "the key file " << quoted(line.key_file) << " is " << label_of(named, "standard input")
              << "; the key is not read from a file being processed\n";
  return true;
}

bool key_input_is_a_named_file(const CommandLine& line, const host::Opened& source, const host::OutputTarget& target,
                               std::ostream& err) {
  if (line.key_file != nullptr) return key_file_is_a_named_file(line, source, target, err);
  if (line.key_slot != 0 || (host::is_terminal(0) && host::has_controlling_terminal()) ||
      source_is_standard_input(line.files[0], source.file))
    return false;  // the key does not come from standard input
  const auto input = host::identity_of_descriptor(0);
  if (!input) return false;
  const char* named = nullptr;
  if (input == host::identity_of_file(source.file))
    named = line.files[0];
  else if (target.exists && *input == target.identity)
    named = line.files[1];
  if (named == nullptr) return false;
  report(err) << "standard input is " << quoted(named) << "; the key is not read from a file being processed\n";
  return true;
}

// The progress line's observer, when the line is shown.
BlockObserver progress_observer(ProgressLine& progress, uint64_t& done) {
  return [&progress, &done](const BlockTrace& block) {
    done += static_cast<uint64_t>(block.size);
    progress.update(done);
  };
}

// Runs the transformation with the progress line. A stream's length is not
// known: the line then shows bytes and the rate.
TransformResult transform_with_progress(const CommandLine& line, dos::File& source, dos::File& destination,
                                        const TransformSettings& settings, std::ostream& err) {
  const int64_t length = host::is_regular_file(source) ? source.length64() : -1;
  const bool show_progress = !line.quiet && host::is_terminal(2);
  ProgressLine progress(err, show_progress, settings.mode == 'E' ? "encrypting" : "decrypting",
                        length < 0 ? ProgressLine::kUnknownTotal : static_cast<uint64_t>(length));
  uint64_t done = 0;
  const TransformResult result =
      transform_file(source, destination, settings, show_progress ? progress_observer(progress, done) : nullptr);
  progress.finish();
  source.close();
  return result;
}

// The message of a transformation that failed part way, without its end.
void report_failure(const TransformResult& result, const std::string& source, const std::string& destination,
                    std::ostream& err) {
  switch (result.status) {
    case TransformStatus::done:
      break;
    case TransformStatus::read_failed:
      report(err) << "error reading " << source << ": " << host::error_text(result.error);
      break;
    case TransformStatus::write_failed:
      report(err) << "error writing " << destination << ": " << host::error_text(result.error);
      break;
    case TransformStatus::no_memory:
      report(err) << "not enough memory";
      break;
  }
}

// Transforms the open source into the temporary and puts it in place.
// True when the destination now holds the complete output; otherwise the
// destination is as it was and the message names the true cause.
bool write_output(const CommandLine& line, host::Opened& source, host::TemporaryOutput& output,
                  const TransformSettings& settings, std::ostream& err) {
  const std::string source_label = label_of(line.files[0], "standard input");
  const std::string destination_label = quoted(line.files[1]);
  const TransformResult result = transform_with_progress(line, source.file, output.file(), settings, err);
  if (result.status == TransformStatus::done) {
    if (const host::Problem lost = output.close()) {
      report(err) << "error writing " << destination_label << ": " << host::problem_text(lost);
    } else if (const host::Problem problem = output.commit()) {
      report(err) << "cannot create " << destination_label << ": " << host::problem_text(problem);
    } else {
      return true;
    }
  }
  report_failure(result, source_label, destination_label, err);
  err << "; " << destination_label << " not written\n";
  report_left_temporary(output.abandon(), settings.mode == 'D', err);
  return false;
}

// Into a file: a temporary beside it, renamed over it once complete.
int transform_into_file(const CommandLine& line, const ConfigRecord& config, host::Opened& source,
                        const TransformSettings& base, std::ostream& err) {
  const char* source_name = line.files[0];
  const char* destination_name = line.files[1];
  // Refused before the key is asked for, as the full-screen command does.
  host::OutputExpectation expected;
  expected.replace_any = line.force;
  const host::TargetCheck check = host::check_output_target(destination_name, source.file, expected);
  if (check.problem) {
    report_target_problem(check.problem, source_name, destination_name, err);
    return kExitFailed;
  }
  if (key_input_is_a_named_file(line, source, check.target, err)) return kExitFailed;

  const bool from_input = source_is_standard_input(source_name, source.file);
  const KeyResult key = obtain_key(KeySource{line.key_slot, line.key_file, base.mode == 'E', from_input}, config);
  if (!key.error.empty()) {
    report(err) << key.error << '\n';
    return kExitFailed;
  }

  host::TemporaryOutput output;
  if (const host::Problem problem = output.create(check.target)) {
    report(err) << "cannot create a temporary file beside " << quoted(destination_name) << ": "
        << host::problem_text(problem) << "; nothing written\n";
    return kExitFailed;
  }
  report_swept_temporaries(output, err);
  const TransformSettings settings{key.key.c_str(), base.method, base.mode};
  if (!write_output(line, source, output, settings, err)) return kExitFailed;
  report_other_names(check.target, destination_name, err);
  return kExitDone;
}

// Refuses what may not go into an open stream destination: ciphertext onto
// a terminal, where it is of no use and may work the terminal's controls,
// and the source itself (standard output sent to the file being read).
int stream_destination_refusal(const CommandLine& line, const host::Opened& source, const dos::File& destination,
                               bool encrypting, std::ostream& err) {
  const std::string label = label_of(line.files[1], "standard output");
  if (encrypting && host::is_terminal_file(destination)) {
    report(err) << label << " is a terminal; encrypted output is not written to one (redirect it or name a file)\n";
    return kExitUsage;
  }
  const auto written = host::identity_of_file(destination);
  if (written && written == host::identity_of_file(source.file)) {
    report(err) << label << " is the same file as " << label_of(line.files[0], "standard input") << '\n';
    return kExitFailed;
  }
  return kExitDone;
}

// Into a stream (standard output, a pipe, a fifo, a device): written into
// as it stands, nothing made, replaced or renamed. A reader that goes away
// ends the run with a message, not a silent death by signal.
int transform_into_stream(const CommandLine& line, const ConfigRecord& config, host::Opened& source,
                          const TransformSettings& base, std::ostream& err) {
  const std::string destination_label = label_of(line.files[1], "standard output");
  host::Opened destination = host::open_stream_destination(line.files[1]);
  if (!destination.file) {
    report(err) << "cannot open " << destination_label << ": " << host::problem_text(destination.problem) << '\n';
    return kExitFailed;
  }
  const bool encrypting = base.mode == 'E';
  if (const int refused = stream_destination_refusal(line, source, destination.file, encrypting, err)) return refused;
  if (key_input_is_a_named_file(line, source, host::OutputTarget{}, err)) return kExitFailed;

  const bool from_input = source_is_standard_input(line.files[0], source.file);
  const KeyResult key = obtain_key(KeySource{line.key_slot, line.key_file, encrypting, from_input}, config);
  if (!key.error.empty()) {
    report(err) << key.error << '\n';
    return kExitFailed;
  }
  const host::IgnoreBrokenPipe broken_pipe_is_an_error;
  const TransformSettings settings{key.key.c_str(), base.method, base.mode};
  TransformResult result = transform_with_progress(line, source.file, destination.file, settings, err);
  if (!destination.file.close() && result.status == TransformStatus::done) {
    result.status = TransformStatus::write_failed;
    result.error = dos::last_error();
  }
  if (result.status == TransformStatus::done) return kExitDone;
  report_failure(result, label_of(line.files[0], "standard input"), destination_label, err);
  err << "; what went to " << destination_label << " is incomplete\n";
  return kExitFailed;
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
  // Standard input carries the data: the key must come from elsewhere.
  if (host::is_standard_stream_name(source_name) && line.key_slot == 0 && line.key_file == nullptr &&
      !host::has_controlling_terminal()) {
    report(err) << "with standard input as SOURCE the key needs --key-file, --key-slot or a terminal\n" << kUsageHint;
    return kExitUsage;
  }

  ConfigRecord config;
  const host::ScopedClear forget_config(&config, sizeof config);  // it holds the stored keys
  if (!load_config(line, config, err)) return kExitFailed;
  const int method = method_of(line, config, err);
  if (method == 0) return kExitFailed;

  host::Opened source = host::open_source(source_name);
  if (!source.file) {
    report(err) << "cannot open " << label_of(source_name, "standard input") << ": "
        << host::problem_text(source.problem) << '\n';
    return kExitFailed;
  }
  const TransformSettings base{nullptr, static_cast<CipherMethod>(method), encrypting ? 'E' : 'D'};
  if (host::is_stream_destination(line.files[1])) return transform_into_stream(line, config, source, base, err);
  return transform_into_file(line, config, source, base, err);
}
