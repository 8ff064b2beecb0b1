// The statistics report of a game: "stats.txt", newest first, and the clipboard.
#include "game/frmMain.h"

void frmMain::writeStatsReport() {}
void frmMain::statsLine(const std::string&) {}
std::string frmMain::durationText(int64_t) { return {}; }
std::string frmMain::percentText(int32_t, int32_t) { return {}; }
int64_t frmMain::secondsSinceGameStart() { return 0; }
