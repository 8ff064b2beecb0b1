// The experiment and the carried tools: pieces, mistakes, rewards, neutralizer, wall fusion,
// collector and the inventory report.

#include "game/frmMain.h"

// Scatters the numbered pieces once the experiment timer has run out. Needs room for five
// pieces above the lowest free board slot; without it the timer stays armed and retries.
void frmMain::placeExperimentPieces() {
    int16_t first = firstFreeItemSlot();
    if (first == 0 || first + 5 > kItemSlots - 1) return;
    if (difficulty::kExperimentPieces.known(lngDifficulty))
        intPieceCount = static_cast<int16_t>(difficulty::kExperimentPieces(lngDifficulty));
    blnExperimentArmed = false;
    intNextPiece = 1;
    blnExperimentLost = false;

    for (int16_t i = 1; i <= intPieceCount; ++i) {
        int16_t x, y;
        do {
            x = randomFieldX();
            y = randomFieldY();
        } while (isSquareTaken(x, y));
        int16_t slot = firstFreeItemSlot();
        if (slot == 0) {   // the board filled up: the experiment has only the pieces laid
            intPieceCount = static_cast<int16_t>(i - 1);
            break;
        }
        BoardItem& piece = arrBoardItems[slot];
        piece.intX = x;
        piece.intY = y;
        piece.intKind = kPieceKind;
        piece.intPieceNumber = i;
        piece.lngBaseFrequency = 44100;
        piece.blnGood = true;
        piece.objSound = duplicateSound(*arrPieceSounds[i]);
        placeSound3D(piece.objSound, x, y);
        piece.objSound->play(true);
        piece.blnActive = true;
        ++lngItemsOnBoard;
        ++lngPiecesOnBoard;
        pickUpItems(true);
        updateItemPitches();
        if (blnExperimentLost) break;   // a wrong piece laid under the player ends it at once
    }
}

// The first piece taken decides the direction: piece 1 upward, the last piece downward.
void frmMain::takePiece(int16_t pieceNumber) {
    if (intNextPiece == 1) {
        if (pieceNumber == 1) blnAscending = true;
        else if (pieceNumber == intPieceCount) blnAscending = false;
        else {
            experimentMistake();
            return;
        }
    }
    int16_t expected = blnAscending ? intNextPiece : static_cast<int16_t>(intPieceCount - intNextPiece + 1);
    if (pieceNumber != expected) {
        experimentMistake();
        return;
    }
    ++intNextPiece;
    if (intNextPiece > intPieceCount) completeExperiment(blnAscending);
}

// A piece out of order loses the whole experiment for this level.
void frmMain::experimentMistake() {
    playOnce(objExperimentMistakeSound);
    blnExperimentLost = true;
    for (int16_t slot = 1; slot <= kItemSlots; ++slot) {
        BoardItem& item = arrBoardItems[slot];
        if (!item.blnActive || item.intKind != kPieceKind) continue;
        item.blnActive = false;
        stopAndRewind(item.objSound);
        --lngItemsOnBoard;
        --lngPiecesOnBoard;
    }
}

// Upward: one neutralizer, one wall fusion or three collectors. Downward: ten oil slicks.
void frmMain::completeExperiment(bool ascending) {
    addScore(50000);
    std::string text;
    if (ascending) {
        switch (randomBetween(1, 3)) {
            case 1:
                arrTools[1] += 1;
                playOnce(objSayNeutralizeSound);
                text = "an item neutralizer";
                break;
            case 2:
                arrTools[2] += 1;
                playOnce(objSayFusionSound);
                text = "a wall fusion";
                break;
            default:
                arrTools[3] += 3;
                playOnce(objSayCollectSound);
                text = "an experiment collector";
                break;
        }
    } else {
        arrTools[4] += 10;
        playOnce(objSayOilSlickSound);
        text = "oil slicks ";
    }
    addToLevelLog("You successfully put a part of your experiment back together and received " + text);
}

// Removes every nasty item and bomb and ends the robot's speed-up and the hazard zone
// on the next nasty tick; good items and pieces stay.
void frmMain::useNeutralizer() {
    if (arrTools[1] <= 0) {
        playNoItems();
        return;
    }
    --arrTools[1];
    playOnce(objNeutralizeSound);
    for (int16_t slot = 1; slot <= kItemSlots; ++slot) {
        BoardItem& item = arrBoardItems[slot];
        if (!item.blnActive || item.blnGood) continue;
        --lngItemsOnBoard;
        item.blnActive = false;
        stopAndRewind(item.objSound);
    }
    for (int16_t slot = 1; slot <= kBombSlots; ++slot) {
        Bomb& bomb = arrBombs[slot];
        if (!bomb.blnActive) continue;
        if (bomb.objTickSound) bomb.objTickSound->stop();
        if (bomb.objBlastSound) bomb.objBlastSound->stop();
        bomb.blnActive = false;
    }
    lngBombsOnBoard = 0;
    const int64_t ended = tick() - 1;
    arrBadEffects[BadItem::RobotSpeedup].sngExpiry = ended;
    arrBadEffects[BadItem::Hazard].sngExpiry = ended;
}

void frmMain::useWallFusion() {
    if (arrTools[2] <= 0) {
        playNoItems();
        return;
    }
    --arrTools[2];
    blnFusionWarned = false;
    blnWallFusion = true;
    if (objFusionLoop) objFusionLoop->play(true);
    extendExpiry(sngFusionExpiry, 20000);
}

// Gathers the pieces still lying as if they had been taken upward; with none out the
// collector is spent for nothing.
void frmMain::useCollector() {
    if (arrTools[3] <= 0) {
        playNoItems();
        return;
    }
    --arrTools[3];
    playOnce(objCollectSound);
    if (experimentPieceOnField()) {
        experimentMistake();
        completeExperiment(true);
    }
}

void frmMain::playNoItems() {
    playOnce(objNoItemsSound);
}

void frmMain::sayToolName(int32_t tool) {
    switch (tool) {
        case 1: queueSpeech("sayNeutralize"); break;
        case 2: queueSpeech("sayFusion"); break;
        case 3: queueSpeech("sayCollect"); break;
        case 4: queueSpeech("sayOilSlick"); break;
        default: break;
    }
}

// Speaks the count and name of every tool carried, or "noItems" when there are none.
void frmMain::reportInventory(bool stopSpeechFirst) {
    if (stopSpeechFirst && strMode != Mode::Game && strMode != Mode::PauseGame) return;
    if (stopSpeechFirst) stopSpeech();
    bool carried = false;
    for (int32_t tool = 1; tool <= 4; ++tool) {
        if (arrTools[tool] <= 0) continue;
        carried = true;
        lngNumberToSay = arrTools[tool];
        sayNumber(false);
        sayToolName(tool);
    }
    if (!carried) playNoItems();
}
