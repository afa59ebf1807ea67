#pragma once
// The location id of every help and manual page, named after its source file
// (src/help/texts/help/0110-output-exists.txt is kHelpOutputExists = 110), so a
// screen names the page it shows and a test can find each one's source.
#include <cstdint>

// Context help: the pages F1 shows on a screen.
inline constexpr uint16_t kHelpTitleScreen = 1;
inline constexpr uint16_t kHelpManualViewer = 5;
inline constexpr uint16_t kHelpMenuBar = 20;
inline constexpr uint16_t kHelpMenus = 21;
inline constexpr uint16_t kHelpInstallPaths = 50;
inline constexpr uint16_t kHelpInstallSound = 55;
inline constexpr uint16_t kHelpInstallColors = 60;
inline constexpr uint16_t kHelpColorsUse = 61;
inline constexpr uint16_t kHelpColorSample = 65;
inline constexpr uint16_t kHelpRetain = 70;
inline constexpr uint16_t kHelpLoadUse = 75;
inline constexpr uint16_t kHelpTypeName = 80;
inline constexpr uint16_t kHelpNoFiles = 85;
inline constexpr uint16_t kHelpBadFileName = 90;
inline constexpr uint16_t kHelpDirectoryPrompt = 95;
inline constexpr uint16_t kHelpDirectoryListing = 96;
inline constexpr uint16_t kHelpInstallKeys = 100;
inline constexpr uint16_t kHelpOutputExists = 110;
inline constexpr uint16_t kHelpProcessing = 150;
inline constexpr uint16_t kHelpDirectoryBrowser = 200;
inline constexpr uint16_t kHelpDirectorySort = 205;
inline constexpr uint16_t kHelpWipeFile = 210;
inline constexpr uint16_t kHelpStatsTable = 300;
inline constexpr uint16_t kHelpStatsFigures = 301;
inline constexpr uint16_t kHelpStatsReading = 302;
inline constexpr uint16_t kHelpHistogram = 310;
inline constexpr uint16_t kHelpIdenticalNames = 320;
inline constexpr uint16_t kHelpWriteFailed = 330;
inline constexpr uint16_t kHelpDefaultMethod = 350;
inline constexpr uint16_t kHelpMethods = 351;
inline constexpr uint16_t kHelpOptionsDialog = 400;
inline constexpr uint16_t kHelpSelectKey = 500;

// The on-line manual: the sections the Manual menu's items show.
inline constexpr uint16_t kManualQuickStart = 50;
inline constexpr uint16_t kManualQuickStart2 = 51;
inline constexpr uint16_t kManualOverview = 100;
inline constexpr uint16_t kManualSteps = 200;
inline constexpr uint16_t kManualMethods = 201;
inline constexpr uint16_t kManualSecurity = 202;
inline constexpr uint16_t kManualHistory = 300;
inline constexpr uint16_t kManualMisc = 500;
inline constexpr uint16_t kManualAtAGlance = 900;
inline constexpr uint16_t kManualEncryption = 901;
inline constexpr uint16_t kManualStoredKeys = 902;
inline constexpr uint16_t kManualFindingFiles = 903;
inline constexpr uint16_t kManualSecureWipe = 904;
inline constexpr uint16_t kManualFilestat = 905;
inline constexpr uint16_t kManualHelp = 906;
inline constexpr uint16_t kManualInstall = 907;
inline constexpr uint16_t kManualSafe = 908;
inline constexpr uint16_t kManualRequirements = 909;
