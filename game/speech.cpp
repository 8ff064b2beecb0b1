// The speech queue and spoken numbers: chains of short recordings on their own channel.
#include "game/frmMain.h"

#include <cstdlib>

// A name that finds the queue full is dropped.
void frmMain::queueSpeech(const std::string& name) {
    if (intSpeechCount >= kSpeechQueueSize) return;
    arrSpeechQueue[++intSpeechCount] = name;
}

void frmMain::dequeueSpeech() {
    if (intSpeechCount <= 0) return;
    --intSpeechCount;
    for (int k = 1; k <= intSpeechCount; ++k) arrSpeechQueue[k] = std::move(arrSpeechQueue[k + 1]);
    arrSpeechQueue[intSpeechCount + 1].clear();
}

// The channel is stopped, not rewound: the next entry replaces it.
void frmMain::stopSpeech() {
    intSpeechCount = 0;
    if (objSpeechBuffer) objSpeechBuffer->stop();
}

// Never waits: starts at most one recording, when the previous one has ended.
void frmMain::pumpSpeech() {
    if (intSpeechCount == 0) return;
    if (ownVoiceOn()) {
        // The synthesizer says everything waiting as one sentence, once the last has ended.
        if (objSpeechBuffer && objSpeechBuffer->isPlaying()) return;
        blnSpeechStarted = true;
        const std::vector<std::string> pieces(arrSpeechQueue.begin() + 1, arrSpeechQueue.begin() + 1 + intSpeechCount);
        intSpeechCount = 0;
        plat::SoundRef spoken = spokenSound(spokenSentence(pieces), "speech");
        if (objSpeechBuffer) objSpeechBuffer->stop();
        objSpeechBuffer = std::move(spoken);
        objSpeechBuffer->play(false);
        return;
    }
    if (!blnSpeechStarted) {
        // The channel holds only a placeholder until the first recording.
        blnSpeechStarted = true;
        loadSound(arrSpeechQueue[1], objSpeechBuffer);
        objSpeechBuffer->play(false);
        dequeueSpeech();
    }
    if (intSpeechCount > 0 && !(objSpeechBuffer && objSpeechBuffer->isPlaying())) {
        loadSound(arrSpeechQueue[1], objSpeechBuffer);
        objSpeechBuffer->play(false);
        dequeueSpeech();
    }
}

// Words up to 99999999 ("90", "9", "million", ...), never "and", zero groups skipped.
// No recording names a sign, so a negative number is spoken as its size.
void frmMain::sayNumber(bool digitByDigit) {
    strNumberDigits = std::to_string(std::llabs(int64_t{lngNumberToSay}));
    if (strNumberDigits == "0") {
        queueSpeech("0");
    } else if (digitByDigit) {
        for (char digit : strNumberDigits) queueSpeech(std::string(1, digit));
    } else if (strNumberDigits.size() <= 8 && blnOwnVoice) {
        queueSpeech(strNumberDigits);   // the synthesizer says the number as a number
    } else if (strNumberDigits.size() <= 8) {
        sayDigitGroup(static_cast<int>(strNumberDigits.size()));
    }
    strNumberDigits.clear();
}

// Speaks the first `length` digits of strNumberDigits as one group and consumes them.
// Groups of 2, 3 and 6 digits also meet leading zeros when entered from larger groups.
void frmMain::sayDigitGroup(int length) {
    auto consume = [this](size_t n) { strNumberDigits.erase(0, n); };
    switch (length) {
    case 1: {
        const char d = strNumberDigits[0];
        consume(1);
        if (d != '0') queueSpeech(std::string(1, d));
        break;
    }
    case 2: {
        const char d1 = strNumberDigits[0];
        consume(1);
        if (d1 == '1') {
            queueSpeech(std::string{d1, strNumberDigits[0]});  // "10" to "19"
            consume(1);
        } else if (d1 != '0') {
            queueSpeech(std::string{d1, '0'});  // "20" to "90"
            sayDigitGroup(1);
        } else {
            sayDigitGroup(1);
        }
        break;
    }
    case 3:
        if (strNumberDigits[0] == '0') {
            consume(1);
        } else {
            sayDigitGroup(1);
            queueSpeech("hundred");
        }
        sayDigitGroup(2);
        break;
    case 4:
    case 5:
        sayDigitGroup(length - 3);
        queueSpeech("thousand");
        sayDigitGroup(3);
        break;
    case 6:
        if (strNumberDigits.compare(0, 3, "000") == 0) {
            consume(3);
        } else {
            sayDigitGroup(3);
            queueSpeech("thousand");
        }
        sayDigitGroup(3);
        break;
    case 7:
    case 8:
        sayDigitGroup(length - 6);
        queueSpeech("million");
        sayDigitGroup(6);
        break;
    default:
        break;
    }
}

void frmMain::sayLevel() {
    queueSpeech("sayLevel");
    lngNumberToSay = lngLevel;
    sayNumber(false);
}

// Replaces whatever was being said.
void frmMain::sayCoinsRemaining() {
    stopSpeech();
    lngNumberToSay = intCoinsNeeded - intCoinsCollected;
    sayNumber(false);
    if (lngNumberToSay == 1) {
        queueSpeech("sayCoinRemaining");
    } else {
        queueSpeech("sayCoinsRemaining");
    }
}

void frmMain::sayHealth() {
    lngNumberToSay = lngHealth;
    sayNumber(false);
    queueSpeech("sayHealth");
}

// One place of a top ten; an empty place (level 0) is only "0", "sayPoints".
void frmMain::sayScoreEntry(int32_t points, int32_t level) {
    lngNumberToSay = points;
    sayNumber(false);
    queueSpeech("sayPoints");
    if (level != 0) {
        queueSpeech("sayLevel");
        lngNumberToSay = level;
        sayNumber(false);
    }
}
