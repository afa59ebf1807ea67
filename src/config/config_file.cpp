/*
 * Sets the configuration to defaults for the display and loads the configuration file at start-up.
 * config_defaults fills live_config from a color or monochrome palette. config_load reads the file
 * into work_config and leaves both copies equal to live_config, whether the file is taken or not.
 * Each path ends with config_mark_selection, so the monochrome highlight follows the resulting
 * live_config.
 */
#include "config/config_file.h"

#include "config/config_store.h"
#include "platform/pc/pc.h"
#include "screen/cursor.h"

namespace {

struct ColorSet {
  uint8_t border_text, main_bg, secondary_bg, alternate_bg, main_text, secondary_text;
};
constexpr ColorSet kColorDefaults{3, 0, 4, 1, 14, 3};
constexpr ColorSet kMonochromeDefaults{15, 1, 7, 1, 8, 0};

}  // namespace

void config_defaults() {
  const ColorSet& colors = is_color_display() ? kColorDefaults : kMonochromeDefaults;
  // Starts from a value-initialized record, so no field keeps a value from an earlier
  // configuration.
  live_config = ConfigRecord{};
  live_config.border_text = colors.border_text;
  live_config.main_bg = colors.main_bg;
  live_config.secondary_bg = colors.secondary_bg;
  live_config.alternate_bg = colors.alternate_bg;
  live_config.main_text = colors.main_text;
  live_config.secondary_text = colors.secondary_text;
  live_config.set_reserved_word(4);
  live_config.sound = 'Y';
  live_config.set_default_method(kDefaultMethod);
  config_mark_selection();
}

void config_mark_selection() { pc::set_monochrome_highlight(live_config.secondary_bg); }

int config_load() {
  // Straight into work_config, as the file is read.
  const ConfigRead read = config_read(config_file_name, work_config);
  if (read == ConfigRead::taken) {
    live_config = work_config;
    config_mark_selection();
    return 1;
  }
  // An invalid read may have left part of the file in work_config, and this discards it.
  work_config = live_config;
  config_mark_selection();
  return read == ConfigRead::invalid ? -1 : 0;
}
