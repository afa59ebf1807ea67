#include "app/menu_commands.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "app/command_loop.h"
#include "app/file_commands.h"
#include "config/config_dialogs.h"
#include "config/install_screens.h"
#include "help/help_viewer.h"
#include "state/help_page_ids.h"
#include "state/program_version.h"

namespace {

// After a change under Install the menu comes back on Retain, the command
// that saves it.
constexpr CommandId kRetain = 501;

CommandId show_manual(const MenuCommand& item) {
  manual_locations = item.manual;
  manual_show();
  return item.id;
}

template <void (*command)()>
CommandId then_itself(const MenuCommand& item) {
  command();
  return item.id;
}

template <void (*command)()>
CommandId then_retain(const MenuCommand&) {
  command();
  return kRetain;
}

// The file commands choose their file from the listing ('E', 'D' or 'B' tell
// it which command asks) or by a typed name, then run with it.
enum class ChooseBy : uint8_t { listing, name };

template <char command, ChooseBy by>
auto chosen_file() {
  return by == ChooseBy::listing ? choose_file_by_listing(command) : choose_file_by_name();
}

template <char mode, ChooseBy by>
CommandId transform_command(const MenuCommand& item) {
  encrypt_or_decrypt(chosen_file<mode, by>(), mode);
  return item.id;
}

template <ChooseBy by>
CommandId stats_command(const MenuCommand& item) {
  show_statistics(chosen_file<'B', by>());
  return item.id;
}
CommandId end_program(const MenuCommand&) { return kEndProgram; }

constexpr const char* kTypeName = "Type the name.  No need for a directory, I know the file's name.";

// clang-format off
constexpr std::array kManualItems{
    MenuCommand{101, 'Q', "Qk Start", "Quick start information to get you quickly started using Cloakbox Lite.",
                {2, {kManualQuickStart, kManualQuickStart2}}, show_manual},
    MenuCommand{102, 'C', "Cloakbox", "What is Cloakbox Lite?  An overview of what it can do for you.", {1, {kManualOverview}},
                show_manual},
    MenuCommand{103, 'I', "Info E/D", "Information on encryption/decryption covering the basic theory and its uses.",
                {3, {kManualSteps, kManualMethods, kManualSecurity}}, show_manual},
    MenuCommand{104, 'H', "History ", "History of software improvements for Cloakbox Lite.", {1, {kManualHistory}},
                show_manual},
    MenuCommand{105, 'M', "MiscInfo", "All the information that didn't fit in the above areas had to go somewhere.",
                {1, {kManualMisc}}, show_manual},
    MenuCommand{106, 'S', "SalesLit", "Sales literature on software products from Orvex Publishing.",
                {10,
                 {kManualAtAGlance, kManualEncryption, kManualStoredKeys, kManualFindingFiles, kManualSecureWipe,
                  kManualFilestat, kManualHelp, kManualInstall, kManualSafe, kManualRequirements}}, show_manual},
};
// clang-format on
// clang-format off
constexpr std::array kEncryptItems{
    MenuCommand{201, 'S', "SelectMenu", "Select the file to encrypt from a directory listing using a color bar.", {},
                transform_command<'E', ChooseBy::listing>},
    MenuCommand{202, 'T', "Type Name ", kTypeName, {}, transform_command<'E', ChooseBy::name>},
};
// clang-format on
// clang-format off
constexpr std::array kDecryptItems{
    MenuCommand{301, 'S', "SelectMenu", "Select the file to decrypt from a directory listing using a color bar.", {},
                transform_command<'D', ChooseBy::listing>},
    MenuCommand{302, 'T', "Type Name ", kTypeName, {}, transform_command<'D', ChooseBy::name>},
};
// clang-format on
// clang-format off
constexpr std::array kFileStatItems{
    MenuCommand{401, 'S', "SelectMenu", "Select the file to analyize from a directory listing using a color bar.", {},
                stats_command<ChooseBy::listing>},
    MenuCommand{402, 'T', "Type Name ", kTypeName, {}, stats_command<ChooseBy::name>},
};
// clang-format on
// clang-format off
constexpr std::array kInstallItems{
    MenuCommand{501, 'R', "Retain  ", "Retain changes, save them to disk, and use these new defaults immediately.", {},
                then_itself<config_save_dialog>},
    MenuCommand{502, 'C', "Colors  ", "Install the colors for use throughout Cloakbox Lite.", {},
                then_retain<install_colors>},
    MenuCommand{503, 'S', "Sound   ", "Enable/disable sound (beeps).", {}, then_retain<install_sound>},
    MenuCommand{504, 'P', "Paths   ", "Set the default path for the context sensitive help and on-line manual.", {},
                then_retain<install_paths>},
    MenuCommand{505, 'K', "Keys    ", "User defined default keys for encrypt/decrypt functions.", {},
                then_retain<install_keys>},
    MenuCommand{506, 'D', "DefaultM", "Default method (type of enc/dec) to use for encrypt/decrypt functions.", {},
                then_retain<install_method>},
    MenuCommand{507, 'L', "Load&Use", "Load and use the defaults in the local configuration file (CLKBX.CNF).", {},
                then_itself<config_load_dialog>},
};
// clang-format on
// clang-format off
constexpr std::array kQuitItems{
    MenuCommand{601, 'E', "Exit-DOS", "Exit Cloakbox Lite and return to DOS.", {}, end_program},
};
// clang-format on

// clang-format off
constexpr std::array kTitles{
    MenuTitle{'M', "Manual  ", "On-Line manual.  Use F1 in specific areas for more information.", kManualItems},
    MenuTitle{'E', "Encrypt ", "Encrypt a file to make it unreadable except to those with decryption key.",
              kEncryptItems},
    MenuTitle{'D', "Decrypt ", "Decrypt a file, convert into a readable format -- must have decrypt key.",
              kDecryptItems},
    MenuTitle{'F', "FileStat", "Mean, median, and other statistical analysis of the selected file.", kFileStatItems},
    MenuTitle{'I', "Install ", "Install/Alter the default configuration of Cloakbox Lite.", kInstallItems},
    MenuTitle{'Q', "Quit    ", "Quit and exit to DOS.", kQuitItems},
};
// clang-format on

// Every record's hot key is its label's first character, and every item's id
// is its place in the table, so the bar and the dispatch agree.
constexpr bool table_agrees() {
  for (std::size_t m = 0; m < kTitles.size(); ++m) {
    const MenuTitle& title = kTitles[m];
    if (title.label[0] != title.hot_key) return false;
    for (std::size_t i = 0; i < title.items.size(); ++i) {
      const MenuCommand& item = title.items[i];
      if (item.label[0] != item.hot_key || item.id != menu_command_id(static_cast<int>(m), static_cast<int>(i)))
        return false;
    }
  }
  return true;
}
static_assert(table_agrees());
static_assert(kTitles.size() < MENU_ROWS);

uint16_t widest(std::span<const char* const> labels) {
  std::size_t width = 0;
  for (const char* label : labels) width = std::max(width, std::strlen(label));
  return static_cast<uint16_t>(width);
}

}  // namespace

std::span<const MenuTitle> menu_titles() { return kTitles; }

const MenuCommand* find_menu_command(CommandId id) {
  for (const MenuTitle& title : kTitles)
    for (const MenuCommand& item : title.items)
      if (item.id == id) return &item;
  return nullptr;
}

void menu_build() {
  main_menu = MenuBar{};
  main_menu.bar_title = "\x10 Cloakbox Lite v" CLKBX_VERSION " \x11";
  main_menu.escape_key = 'Q';
  main_menu.item_count[0] = static_cast<uint16_t>(kTitles.size());
  for (std::size_t m = 0; m < kTitles.size(); ++m) {
    const MenuTitle& title = kTitles[m];
    main_menu.labels[0][m] = title.label;
    main_menu.descriptions[0][m] = title.description;
    main_menu.item_count[m + 1] = static_cast<uint16_t>(title.items.size());
    for (std::size_t i = 0; i < title.items.size(); ++i) {
      main_menu.labels[m + 1][i] = title.items[i].label;
      main_menu.descriptions[m + 1][i] = title.items[i].description;
    }
    main_menu.label_width[m + 1] = widest(std::span<const char* const>(main_menu.labels[m + 1], title.items.size()));
  }
  main_menu.label_width[0] = widest(std::span<const char* const>(main_menu.labels[0], kTitles.size()));
}
