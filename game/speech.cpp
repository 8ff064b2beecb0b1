// The speech queue and spoken numbers: chains of short recordings on their own channel.
#include "game/frmMain.h"
#include "game/numbers.h"

#include <string>
#include <vector>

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

// The own voice says whole any number the recordings would say in words.
void frmMain::sayNumber(bool digitByDigit) {
    const std::vector<std::string> words = spoken::numberWords(lngNumberToSay, digitByDigit);
    if (blnOwnVoice && !digitByDigit && !words.empty()) {
        queueSpeech(spoken::numberDigits(lngNumberToSay));  // the synthesizer says the number as a number
        return;
    }
    for (const std::string& word : words) queueSpeech(word);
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
