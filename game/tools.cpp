// The experiment and the carried tools: pieces, mistakes, rewards, neutralizer, wall fusion, collector, inventory.

#include "game/frmMain.h"

void frmMain::placeExperimentPieces() {}
void frmMain::takePiece(int16_t pieceNumber) {}
void frmMain::experimentMistake() {}
void frmMain::completeExperiment(bool ascending) {}
void frmMain::useNeutralizer() {}
void frmMain::useWallFusion() {}
void frmMain::useCollector() {}
void frmMain::playNoItems() {}
void frmMain::sayToolName(int32_t tool) {}
void frmMain::reportInventory(bool stopSpeechFirst) {}
