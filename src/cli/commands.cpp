#include "cli/commands.h"

#include <cerrno>
#include <string>

#include "cli/file_job.h"
#include "cli/key_input.h"
#include "cli/many_files.h"
#include "cli/messages.h"
#include "cli/output_notes.h"
#include "cli/progress_line.h"
#include "cli/source_wipe.h"
#include "config/config_file.h"
#include "config/config_store.h"
#include "crypt/cipher.h"
#include "crypt/decrypt_check.h"
#include "crypt/file_transform.h"
#include "platform/host/host_files.h"
#include "platform/host/output_target.h"
#include "platform/host/secret_text.h"
#include "platform/host/stream_files.h"
#include "platform/host/temporary_output.h"
#include "platform/terminal/host_terminal.h"
#include "state/method_names.h"

namespace {

// Why a configuration file that opened was not taken.
std::string why_ignored(const ConfigReadProblem& problem) {
  if (problem.error != 0) return "reading it failed: " + host::error_text(problem.error);
  if (problem.length != static_cast<int64_t>(sizeof(ConfigRecord)))
    return "it is " + std::to_string(problem.length) + " bytes long, not " + std::to_string(sizeof(ConfigRecord));
  return "it does not hold a valid configuration";
}

// The configuration named by --config, which must be there, or else
// CLKBX.CNF as the full-screen program finds it, with its defaults in place
// of one missing or damaged. A damaged CLKBX.CNF is passed over, and then
// said only when a stored key was asked of it. `read` names the file taken.
bool load_config(const CommandLine& line, ConfigRecord& config, std::ostream& err, const char*& read) {
  config = ConfigRecord{};
  config.set_default_method(kDefaultMethod);
  const char* name = line.config != nullptr ? line.config : "CLKBX.CNF";
  ConfigRecord loaded{};
  const host::ScopedClear forget_loaded(&loaded, sizeof loaded);  // it holds the stored keys
  ConfigReadProblem problem;
  switch (config_read(name, loaded, &problem)) {
    case ConfigRead::taken:
      config = loaded;
      read = name;
      return true;
    case ConfigRead::invalid:
      if (line.config == nullptr && line.key_slot != 0) {
        report(err) << "the configuration file " << quoted(name) << " was ignored (" << why_ignored(problem)
                    << "), so it holds no stored key " << line.key_slot << '\n';
        return false;
      }
      if (line.config == nullptr) return true;
      report(err) << quoted(name) << " is not a configuration file (" << why_ignored(problem) << ")\n";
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
  if (method >= 1 && method <= kMethodCount) return method;
  report(err) << "the configuration's default method " << method << " is not 1 to " << kMethodCount
              << "; give --method\n";
  return 0;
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
  if (line.key_file != nullptr && !host::is_standard_stream_name(line.key_file))
    return key_file_is_a_named_file(line, source, target, err);
  if (line.key_slot != 0 || (terminal::is_terminal(0) && terminal::has_controlling_terminal()) ||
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

// The progress line of the one file of the command, when it is shown. A
// stream's length is not known: the line then shows bytes and the rate.
ProgressLine progress_of(const CommandLine& line, const dos::File& source, char mode, std::ostream& err) {
  const int64_t length = host::is_regular_file(source) ? source.length64() : -1;
  return ProgressLine(err, !line.quiet && terminal::is_terminal(2), mode == 'E' ? "encrypting" : "decrypting",
                      length < 0 ? ProgressLine::kUnknownTotal : static_cast<uint64_t>(length));
}

// Into a file: a temporary beside it, renamed over it once complete.
int transform_into_file(const CommandLine& line, const ConfigRecord& config, host::Opened& source,
                        const TransformSettings& base, const std::string& origin, std::ostream& err) {
  // Taken before anything is read: reading may move the access time on.
  const FileJob job{line.files[0], line.files[1], line.force,
                    line.preserve ? host::times_of(source.file) : host::FileTimes{}};
  // Refused before the key is asked for, as the full-screen command does.
  const std::optional<host::OutputTarget> target = check_job_target(job, source.file, err);
  if (!target) return kExitFailed;
  if (key_input_is_a_named_file(line, source, *target, err)) return kExitFailed;
  if (line.wipe_source && !host::is_regular_file(source.file)) {
    report(err) << "--wipe-source wipes a file, and " << quoted(line.files[0]) << " is a stream\n" << kUsageHint;
    return kExitUsage;
  }
  const std::optional<host::FileIdentity> source_identity = host::identity_of_file(source.file);

  const bool from_input = source_is_standard_input(line.files[0], source.file);
  const KeyResult key = obtain_key(KeySource{line.key_slot, line.key_file, base.mode == 'E', from_input}, config);
  if (!key.error.empty()) {
    report(err) << key.error << '\n';
    return kExitFailed;
  }
  const TransformSettings settings{key.key.c_str(), base.method, base.mode};
  ProgressLine progress = progress_of(line, source.file, base.mode, err);
  OutputSample sample(base.mode == 'E' ? 0 : kDecryptSampleBytes);
  const auto written = write_job_output(job, source.file, *target, settings, JobProgress{progress, 0, &sample}, err);
  progress.finish();
  if (!written) return kExitFailed;
  note_doubtful_decrypt(sample, settings, quoted(line.files[1]), origin, err);
  if (!line.wipe_source) return kExitDone;
  const CheckedOutput checked{job.source_name, source_identity, target->path, *written};
  return wipe_checked_source(checked, settings, line.quiet, err) ? kExitDone : kExitFailed;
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
// as it stands, nothing made, replaced or renamed.
int transform_into_stream(const CommandLine& line, const ConfigRecord& config, host::Opened& source,
                          const TransformSettings& base, const std::string& origin, std::ostream& err) {
  const std::string destination_label = label_of(line.files[1], "standard output");
  if (line.wipe_source) {
    report(err) << "--wipe-source reads DEST back, which " << destination_label << " cannot be\n" << kUsageHint;
    return kExitUsage;
  }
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
  const host::IgnoreBrokenPipe broken_pipe;
  const TransformSettings settings{key.key.c_str(), base.method, base.mode};
  ProgressLine progress = progress_of(line, source.file, base.mode, err);
  OutputSample sample(encrypting ? 0 : kDecryptSampleBytes);
  TransformResult result =
      transform_with_progress(source.file, destination.file, settings, JobProgress{progress, 0, &sample});
  progress.finish();
  if (!destination.file.close() && result.status == TransformStatus::done) {
    result.status = TransformStatus::write_failed;
    result.error = dos::last_error();
  }
  if (result.status == TransformStatus::done) {
    note_doubtful_decrypt(sample, settings, destination_label, origin, err);
    return kExitDone;
  }
  // The reader went away: the program ends as cat ends then, quietly by
  // SIGPIPE, unless the signal was ignored when it started.
  if (result.status == TransformStatus::write_failed && result.error == EPIPE && !broken_pipe.was_ignored())
    return kEndByBrokenPipe;
  report_failure(result, label_of(line.files[0], "standard input"), destination_label, err);
  err << "; what went to " << destination_label << " is incomplete\n";
  return kExitFailed;
}

}  // namespace

int run_cli(const CommandLine& line, std::ostream& out, std::ostream& err) {
  switch (line.command) {
    case CliCommand::help: out << kUsageText; return kExitDone;
    case CliCommand::version: out << kProgramName << ' ' << kProgramVersion << '\n'; return kExitDone;
    case CliCommand::encrypt:
    case CliCommand::decrypt: {
      const int status = run_transform(line, err);
      cipher_forget_keys();  // the key text itself is cleared as run_transform ends
      return status;
    }
    case CliCommand::stats: return run_stats(line, out, err);
    case CliCommand::wipe: return run_wipe(line, err);
    case CliCommand::full_screen: break;
  }
  return kExitUsage;
}

int run_transform(const CommandLine& line, std::ostream& err) {
  const bool encrypting = line.command == CliCommand::encrypt;
  const char* source_name = line.files[0];
  // Standard input carries the data: the key must come from elsewhere.
  if (host::is_standard_stream_name(source_name) && line.key_slot == 0 && line.key_file == nullptr &&
      !terminal::has_controlling_terminal()) {
    report(err) << "with standard input as SOURCE the key needs --key-file, --key-slot or a terminal\n" << kUsageHint;
    return kExitUsage;
  }

  ConfigRecord config;
  const host::ScopedClear forget_config(&config, sizeof config);  // it holds the stored keys
  const char* config_read = nullptr;
  if (!load_config(line, config, err, config_read)) return kExitFailed;
  const int method = method_of(line, config, err);
  if (method == 0) return kExitFailed;
  const std::string origin = method_origin(line, config_read);

  if (line.suffix != nullptr) return run_suffix_files(line, config, MethodChoice{method, origin}, err);

  // A stream is not opened at all: opening a fifo waits for a writer.
  if (line.wipe_source && host::path_kind(source_name) != host::PathKind::regular &&
      host::path_kind(source_name) != host::PathKind::missing) {
    report(err) << "--wipe-source wipes a file, and " << quoted(source_name) << " is not one\n" << kUsageHint;
    return kExitUsage;
  }
  // Before either is opened: a fifo's open would wait for the other end.
  if (host::same_pipe(source_name, line.files[1])) {
    report(err) << label_of(line.files[1], "standard output") << " is the same pipe as "
                << label_of(source_name, "standard input") << '\n';
    return kExitFailed;
  }
  host::Opened source = host::open_source(source_name);
  if (!source.file) {
    report(err) << "cannot open " << label_of(source_name, "standard input") << ": "
                << host::problem_text(source.problem) << '\n';
    return kExitFailed;
  }
  const TransformSettings base{nullptr, static_cast<CipherMethod>(method), encrypting ? 'E' : 'D'};
  if (host::is_stream_destination(line.files[1])) return transform_into_stream(line, config, source, base, origin, err);
  return transform_into_file(line, config, source, base, origin, err);
}
