// Starting a level, changing level and ending a level early.
#include "game/frmMain.h"

int16_t frmMain::coinsForLevel(int32_t level) {
    if (level <= 8) return 20;
    if (level <= 18) return 30;
    return 35;
}
bool frmMain::isExperimentLevel(int32_t level) const {
    if (level < 3) return false;
    return lngDifficulty == 1 ? level % 2 == 0 : level % 3 == 0;
}
bool frmMain::experimentPieceOnField() const {
    for (int i = 1; i <= 40; ++i)
        if (arrBoardItems[i].blnActive && arrBoardItems[i].intKind == 10) return true;
    return false;
}
void frmMain::startLevel() {}
void frmMain::changeLevel(bool up, bool skipAwards) {}
void frmMain::endLevelEarly() {}
