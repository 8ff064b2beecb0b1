// Speech through the player's own synthesizer: which recordings it says in their place,
// and the sentences it makes of the speech queue's pieces.
#include "game/frmMain.h"

#include <algorithm>
#include <string_view>

namespace {

// Speech that stays recorded: the speaker test is heard at a place the synthesizer cannot
// take, and what hit the player is heard the moment it hits, over whatever is being said,
// as with the recordings. The synthesizer says one text at a time: in its voice the alert
// would wait for the rest, seconds late, or cut off what the player was being told.
// sound names
constexpr std::string_view kAlwaysRecorded[] = {"leftSpeaker", "rightSpeaker", "kbEnemy", "kbRocket",
                                                "kbShot",      "kbBomb",       "kbHazard"};

bool isNumber(std::string_view piece) {
    return !piece.empty() && std::ranges::all_of(piece, [](char c) { return c >= '0' && c <= '9'; });
}

bool endsSentence(std::string_view text) {
    return !text.empty() && (text.back() == '.' || text.back() == '!' || text.back() == '?');
}

}  // namespace

// True while speech goes to the synthesizer. One that went away leaves the game on its
// recordings for the rest of the run (the stored choice stays).
bool frmMain::ownVoiceOn() {
    if (!blnOwnVoice) return false;
    if (objVoice && objVoice->isConnected()) return true;
    blnOwnVoice = false;
    objVoice = nullptr;
    platform.notice("The speech synthesizer went away; the game speaks with its recordings.");
    requeueAsRecordings();
    return false;
}

// Numbers queued whole for the synthesizer become their recorded words again.
void frmMain::requeueAsRecordings() {
    const std::vector<std::string> pieces(arrSpeechQueue.begin() + 1, arrSpeechQueue.begin() + 1 + intSpeechCount);
    const int32_t number = lngNumberToSay;
    std::string digits = std::move(strNumberDigits);
    intSpeechCount = 0;
    for (const std::string& piece : pieces) {
        if (isNumber(piece) && !spokenTextOf(piece)) {
            lngNumberToSay = static_cast<int32_t>(std::stol(piece));
            sayNumber(false);
        } else {
            queueSpeech(piece);
        }
    }
    lngNumberToSay = number;
    strNumberDigits = std::move(digits);
}

bool frmMain::speaksInOwnVoice(std::string_view name) {
    if (std::ranges::find(kAlwaysRecorded, name) != std::end(kAlwaysRecorded)) return false;
    return soundKindOf(name) == plat::SoundKind::Speech && spokenTextOf(name) && ownVoiceOn();
}

// The music channel only holds speech as a placeholder until its music comes.
bool frmMain::slotInOwnVoice(const std::string& name, const plat::SoundRef& slot, bool is3D) {
    return !is3D && &slot != &objMusicBuffer && speaksInOwnVoice(name);
}

// A spoken text in place of the recording called name.
plat::SoundRef frmMain::spokenSound(std::string_view text, const std::string& name) {
    plat::SoundRef spoken = objVoice->createSpokenBuffer(text, name);
    spoken->setSoundKind(plat::SoundKind::Speech);
    return spoken;
}

// The queue's pieces as one text: numbers as numbers, the words of each recording, and a
// comma where a number's phrase ends and another begins ("1234 points, Level 3").
// A recording that is a sentence of its own keeps its own end.
std::string frmMain::spokenSentence(const std::vector<std::string>& names) {
    std::string text;
    bool clauseHasNumber = false, lastWasPhrase = false;
    for (const std::string& name : names) {
        std::string_view words = name;
        if (!isNumber(name)) {
            const std::optional<std::string_view> recorded = spokenTextOf(name);
            if (!recorded) continue;
            words = *recorded;
        }
        const bool sentence = endsSentence(words);
        const bool newClause = sentence || (clauseHasNumber && lastWasPhrase);
        if (!text.empty()) text += newClause && !endsSentence(text) ? ", " : " ";
        if (newClause) clauseHasNumber = false;
        text += words;
        clauseHasNumber = clauseHasNumber || isNumber(name);
        lastWasPhrase = !isNumber(name);
        if (sentence) clauseHasNumber = lastWasPhrase = false;
    }
    return text;
}

// After a change of voice or rate, each slot loadSound filled with speech that still holds
// it, and would now be loaded otherwise (the other voice, or a recording at another rate),
// is loaded again. A slot that would sound the same is left playing as it is; one whose
// speech was since replaced keeps what replaced it.
void frmMain::reloadSpeechSlots() {
    const auto slots = mapSpeechSlots;
    for (const auto& [slot, held] : slots) {
        if (!*slot || (*slot)->name() != held.name) continue;
        const bool ownVoice = slotInOwnVoice(held.name, *slot, held.is3D);
        if (ownVoice == held.ownVoice && (ownVoice || held.rate == intSpeechRate)) continue;
        loadSound(held.name, *slot, held.is3D);
    }
}
