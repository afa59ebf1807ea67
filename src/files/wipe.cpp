#include "files/wipe.h"

#include <functional>
#include <string>
#include <string_view>

#include "files/wipe_engine.h"
#include "platform/pc/pc.h"
#include "screen/cursor.h"
#include "screen/host_name.h"
#include "screen/popup_guard.h"
#include "screen/scoped_window.h"
#include "screen/sound.h"
#include "screen/video.h"
#include "screen/window.h"
#include "screen/window_output.h"
#include "state/config_record.h"
#include "state/help_location.h"
#include "state/help_page_ids.h"
#include "ui/ask_box.h"

namespace {

constexpr uint16_t kErrorPauseTicks = 10;
// About 2.7 seconds to read the last lines before the window goes.
constexpr uint16_t kEndPauseTicks = 50;

// The least room worth showing a host name in after "Deleting <path>".
constexpr std::size_t kMinNameRoom = 8;

// The host name of the file beside its DOS path, in brackets, where the line
// has room for it; nothing when it is the DOS name itself.
void show_host_name(std::string_view host_name, const char* path) {
  if (host_name.empty() || active_window == nullptr) return;
  const std::string_view dos_path(path);
  const std::string_view dos_name = dos_path.substr(dos_path.find_last_of("\\:") + 1);
  if (host_name == dos_name) return;
  const int used = (win_get_cursor(*active_window) & 0xFF) + 3;  // a blank and the two brackets
  const int room = window_width(*active_window) - used;
  if (room < static_cast<int>(kMinNameRoom)) return;
  win_printf(" (");
  win_print_host_name(kHostNameWipe, host_name, static_cast<std::size_t>(room));
  win_printf(")");
}

void show_step(const WipeStep& step, const char* path, std::string_view host_name) {
  switch (step.kind) {
    case WipeStep::pattern_starts:
      win_printf("\n On pass %d of %d  Length: %lluK  Pattern: %s", step.pass, kWipePasses,
                 static_cast<unsigned long long>(step.length / 1024 + (step.length % 1024 != 0 ? 1 : 0)),
                 step.pattern->name);
      break;
    case WipeStep::pass_ends: win_printf("\n"); break;
    case WipeStep::deleting:
      win_printf("\n Deleting %s", path);
      show_host_name(host_name, path);
      break;
  }
  // The line shows before a long write starts, not when it is over.
  pc::present();
}

// The wipe window over whatever `run` does to the file; `path` is what the
// window names it by.
int16_t show_wipe(const char* path, std::string_view host_name,
                  const std::function<WipeResult(const WipeProgress&)>& run) {
  // No help while the wipe runs.
  const PopupGuard guard{HelpLocation{}};
  cursor_normal();
  show_cursor(1);

  const uint16_t text_attr = make_attribute(live_config.secondary_bg, live_config.main_text);
  const uint16_t frame_attr = make_attribute(live_config.secondary_bg, live_config.border_text);
  ScopedWindow window;
  if (!window.create(WINDOW_PLAIN, 4, 5, 20, 74, text_attr, FRAME_DOUBLE, frame_attr)) return 0;
  win_set_title(window.get(), TITLE_TOP_CENTER, std::string{TITLE_OPEN} + " Wipe File " + TITLE_CLOSE);
  win_open(window.get());

  const HostNameSlot name_slot{kHostNameWipe};
  const WipeResult result = run([&](const WipeStep& step) { show_step(step, path, host_name); });
  if (result == WipeResult::not_opened) {
    win_printf("\nNo such file %s\n", path);
    beep_error();
  } else if (result != WipeResult::wiped) {
    win_printf("\n Error occured!  Operation not successfuly completed!");
    beep_error();
    delay_ticks(kErrorPauseTicks);
  }
  delay_ticks(kEndPauseTicks);
  return result == WipeResult::wiped ? 1 : 0;
}

}  // namespace

int16_t confirm_wipe() {
  const char* const text[] = {
      "Wipe File",
      "",
      "4",
      "The file wipe option is very effective but it is slow.  It is not",
      "recommended on floppy drive systems unless the file is very small.",
      "",
      "OK to totally and forever wipe the highlighted file",
  };
  const HelpLocation help{1, {kHelpWipeFile}};
  return ask_box('Y', 25, text, &help, 1) == 'Y' ? 1 : 0;
}

int16_t wipe_file(const char* path) {
  const auto file = dos::resolve_host_file(path);
  return show_wipe(path, file ? std::string_view(file->name) : std::string_view(),
                   [path](const WipeProgress& progress) { return wipe_and_delete(path, progress); });
}

int16_t wipe_file(const char* path, const dos::HostFile& file) {
  return show_wipe(path, file.name, [&file](const WipeProgress& progress) { return wipe_and_delete(file, progress); });
}

int16_t wipe_with_confirmation(const char* path) {
  if (confirm_wipe() != 1) return 0;
  return wipe_file(path);
}

int16_t wipe_with_confirmation(const char* path, const dos::HostFile& file) {
  if (confirm_wipe() != 1) return 0;
  return wipe_file(path, file);
}
