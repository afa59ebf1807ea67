#include "cli/operand_plan.h"

#include <map>
#include <utility>

#include "cli/messages.h"
#include "platform/dos/dos_host.h"
#include "platform/host/directory_walk.h"
#include "platform/host/host_files.h"

namespace {

// The last part of a path: what the suffix is looked for in.
std::string_view base_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  return folder + (folder.back() == '/' ? "" : "/") + std::string(name);
}

// The plan under way: with --output-dir, where each walked folder's outputs
// go, and which output each planned file takes.
struct Planner {
  const CommandLine& line;
  OperandPlan& plan;
  std::ostream& err;
  std::map<std::size_t, std::size_t> output_of;                      // walked folder -> its output folder
  std::map<std::pair<std::size_t, std::string>, std::string> taken;  // output -> the source it is for

  // The output folder that mirrors a walked folder below its top.
  std::size_t output_folder(std::size_t walked) {
    if (walked == host::kNoFolder || plan.folders.nodes[walked].parent == host::kNoFolder) return 0;
    const auto found = output_of.find(walked);
    if (found != output_of.end()) return found->second;
    const std::size_t parent = output_folder(plan.folders.nodes[walked].parent);
    const std::size_t made = plan.outputs.add(parent, plan.folders.nodes[walked].name);
    output_of.emplace(walked, made);
    return made;
  }

  void skip(const std::string& path, const std::string& why) {
    if (!line.quiet) report(err) << "skipping " << quoted(path) << ": " << why << '\n';
    ++plan.skipped;
  }

  void add_file(const host::WalkEntry& entry, bool in_folder);
  void add_walked(const host::WalkEntry& entry);
};

void Planner::add_file(const host::WalkEntry& entry, bool in_folder) {
  const bool encrypting = line.command == CliCommand::encrypt;
  NameRule rule = suffix_rule(entry.path, line.suffix, encrypting, in_folder);
  switch (rule.action) {
    case NameAction::process: break;
    case NameAction::skip_named: skip(entry.path, rule.why); return;
    case NameAction::pass_silently: return;
    case NameAction::refuse:
      report(err) << quoted(entry.path) << " " << rule.why << '\n';
      ++plan.failed;
      return;
  }
  PlannedFile file{entry.path,
                   std::move(rule.destination),
                   in_folder ? std::optional(entry.identity) : std::nullopt,
                   entry.size,
                   entry.kind == host::WalkKind::file ? std::optional(entry.identity) : std::nullopt,
                   ""};
  if (in_folder) {
    file.source_folder = entry.folder;
    file.source_name = entry.name;
  }
  if (line.output_dir != nullptr) {
    file.output_folder = output_folder(file.source_folder);
    file.output_name = std::string(base_name(file.destination));
    file.destination = joined(plan.outputs.path_of(file.output_folder), file.output_name);
    // Two sources of one output: the first is written, the others refused.
    const auto [first, added] = taken.try_emplace({file.output_folder, file.output_name}, file.source);
    if (!added) {
      report(err) << quoted(file.source) << " is not written: its output " << quoted(file.destination) << " is that of "
                  << quoted(first->second) << '\n';
      ++plan.failed;
      return;
    }
  } else if (in_folder) {
    file.output_name = std::string(base_name(file.destination));
  }
  plan.files.push_back(std::move(file));
}

void Planner::add_walked(const host::WalkEntry& entry) {
  switch (entry.kind) {
    case host::WalkKind::file: add_file(entry, true); return;
    case host::WalkKind::symbolic_link: skip(entry.path, "a symbolic link, not followed"); return;
    case host::WalkKind::special: skip(entry.path, "not a regular file"); return;
    case host::WalkKind::unreadable_folder:
    case host::WalkKind::folder:
    case host::WalkKind::missing:
      report(err) << "cannot read folder " << quoted(entry.path) << ": " << host::error_text(entry.error) << '\n';
      ++plan.failed;
      return;
  }
}

// The planned files by the inode their source reached: a tree of many
// thousands of files is looked up, not searched pair by pair.
using InodeKey = std::pair<uint64_t, uint64_t>;
using SourcesByInode = std::map<InodeKey, std::vector<std::size_t>>;

InodeKey inode_key(const host::FileIdentity& identity) { return {identity.device, identity.inode}; }

SourcesByInode sources_by_inode(const std::vector<PlannedFile>& files) {
  SourcesByInode sources;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (files[i].found) sources[inode_key(*files[i].found)].push_back(i);
  return sources;
}

// The source of another planned file that `file`'s output would replace,
// or nullptr. Its own source is left to the check of every output, which
// names it as such.
const PlannedFile* source_under_output(const PlannedFile& file, const std::vector<PlannedFile>& files,
                                       const SourcesByInode& sources) {
  const std::optional<host::FileIdentity> replaced = host::identity_of(file.destination.c_str());
  if (!replaced || (file.found && dos::same_inode(*replaced, *file.found))) return nullptr;
  const auto found = sources.find(inode_key(*replaced));
  return found == sources.end() ? nullptr : &files[found->second.front()];
}

// Refuses every output that would replace a file the run reads: written
// first, it would be read as that file's data (or, read first, destroyed
// once read). --force does not lift it: that agrees to replace a file of
// no further use, not one the run itself still needs.
void refuse_outputs_over_sources(OperandPlan& plan, std::ostream& err) {
  const SourcesByInode sources = sources_by_inode(plan.files);
  std::vector<PlannedFile> kept;
  for (const PlannedFile& file : plan.files) {
    if (const PlannedFile* source = source_under_output(file, plan.files, sources)) {
      report(err) << quoted(file.destination) << " is ";
      if (source->source != file.destination) err << "the same file as " << quoted(source->source) << ", ";
      err << "a FILE of this run too; the output of " << quoted(file.source) << " does not replace it\n";
      ++plan.failed;
      continue;
    }
    kept.push_back(file);
  }
  plan.files = std::move(kept);
}

// Notes the sources that are one file under two names of the run: each
// is told the next name of that file (the last, the first).
void note_shared_files(OperandPlan& plan) {
  for (const auto& same_inode : sources_by_inode(plan.files)) {
    const std::vector<std::size_t>& names = same_inode.second;
    if (names.size() < 2) continue;
    for (std::size_t k = 0; k < names.size(); ++k)
      plan.files[names[k]].same_file_as = plan.files[names[(k + 1) % names.size()]].source;
  }
}

}  // namespace

NameRule suffix_rule(std::string_view path, std::string_view suffix, bool encrypting, bool in_folder) {
  const std::string_view name = base_name(path);
  const bool has_suffix = name.size() >= suffix.size() && name.ends_with(suffix);
  const std::string quoted_suffix = quoted(suffix);
  if (encrypting) {
    if (in_folder && has_suffix) return {NameAction::skip_named, "", "already ends in " + quoted_suffix};
    return {NameAction::process, std::string(path) + std::string(suffix), ""};
  }
  if (!has_suffix || name.size() == suffix.size()) {
    if (in_folder) return {NameAction::pass_silently, "", ""};
    if (!has_suffix) return {NameAction::refuse, "", "does not end in " + quoted_suffix + "; not decrypted"};
    return {NameAction::refuse, "", "is the suffix alone; nothing is left of the name without it"};
  }
  return {NameAction::process, std::string(path.substr(0, path.size() - suffix.size())), ""};
}

OperandPlan plan_operands(const CommandLine& line, std::ostream& err) {
  OperandPlan plan;
  Planner planner{line, plan, err, {}, {}};
  // The output folder, where it is already: never walked as a source.
  std::optional<host::FileIdentity> output_folder;
  if (line.output_dir != nullptr) {
    plan.outputs.add(host::kNoFolder, line.output_dir);
    const host::WalkEntry entry = host::look_at(line.output_dir);
    if (entry.kind == host::WalkKind::folder) output_folder = entry.identity;
  }
  for (const char* operand : line.files) {
    const host::WalkEntry entry = host::look_at(operand);
    if (entry.kind == host::WalkKind::folder && line.recursive) {
      for (const host::WalkEntry& walked : host::walk_folder(operand, plan.folders, output_folder))
        planner.add_walked(walked);
    } else if (entry.kind == host::WalkKind::folder) {
      report(err) << quoted(operand) << " is a folder (--recursive goes into it)\n";
      ++plan.failed;
    } else {
      // A missing or special operand goes on by its name: opening it says what is wrong.
      planner.add_file(entry, false);
    }
  }
  refuse_outputs_over_sources(plan, err);
  note_shared_files(plan);
  return plan;
}
