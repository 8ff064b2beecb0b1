// The score server client: the pending score, posting, positions, top lists, statistics.
#include "scoreboard/brindleScore.h"

#include "scoreboard/base64.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>

namespace {

// Where the pending score lives in the settings store.
constexpr std::string_view kApp = "clatterbox";
constexpr std::string_view kCheckApp = "dizuvu";
// Beside the pending score, the number it is posted under: "<number>:<the pending score's
// transaction number>". A post whose answer was lost (a time-out after the server stored
// it) is sent again under the same number, which the server stores once. The second part
// ties the number to its score, so a number kept for another score (one stored by a
// version of the game that did not keep this value) is never used.
constexpr std::string_view kPostedAsKey = "postedAs";

std::string trimSpaces(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// What the score server answers once it has stored a score or a piece of statistics. Any
// other reply, even with a success status (a proxy's or a captive portal's page), means
// nothing was stored, and the pending score must stay.
bool acknowledged(std::string_view reply) {
    while (!reply.empty() && (reply.back() == '\r' || reply.back() == '\n' || reply.back() == ' '))
        reply.remove_suffix(1);
    return reply == "OK";
}

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

brindleScore::brindleScore(plat::Platform& platform) : objPlatform(platform) {}

std::string brindleScore::settingText(std::string_view key, std::string_view fallback) {
    return objPlatform.getSetting(kApp, score::kSettingsSection, key, fallback);
}

// A whole number of at most 9 digits; anything else gives the fallback.
int64_t brindleScore::settingNumber(std::string_view key, int64_t fallback) {
    const std::string text = settingText(key, "");
    if (!score::isDigits(text, 9)) return fallback;
    return std::stoll(text);
}

bool brindleScore::init() {
    const score::ScoreConfig defaults;
    m_config.serverAddress = settingText(score::kKeyServer, defaults.serverAddress);
    const std::string_view address = m_config.serverAddress;
    if (!address.starts_with("http://") && !address.starts_with("https://")) return false;
    if (m_config.serverAddress.back() != '/') m_config.serverAddress += '/';

    m_config.gameID = settingText(score::kKeyGameID, defaults.gameID);
    if (!score::isGameID(m_config.gameID)) m_config.gameID = defaults.gameID;
    m_config.transOffset = settingNumber(score::kKeyTransOffset, defaults.transOffset);
    m_config.checkOffset = settingNumber(score::kKeyCheckOffset, defaults.checkOffset);
    m_config.verifyOffset = settingNumber(score::kKeyVerifyOffset, defaults.verifyOffset);
    m_config.addend = settingNumber(score::kKeyAddend, defaults.addend);
    // A time-out of 0 would mean waiting for ever.
    m_config.connectTimeoutMs = static_cast<int>(
        std::max<int64_t>(1, settingNumber(score::kKeyConnectTimeout, defaults.connectTimeoutMs)));
    m_config.totalTimeoutMs = static_cast<int>(
        std::max<int64_t>(1, settingNumber(score::kKeyTotalTimeout, defaults.totalTimeoutMs)));
    blnActive = true;
    return true;
}

bool brindleScore::Online() {
    return blnActive && objPlatform.isConnected(m_config.serverAddress);
}

std::string brindleScore::encodeText(std::string_view text, std::string_view key) const {
    return score::encodeText(text, key, m_config.addend);
}

// Decoding hands control to the window once for every character it scans.
std::string brindleScore::decodeText(std::string_view text, std::string_view key) {
    return score::decodeText(text, key, m_config.addend, [this] { objPlatform.doEvents(); });
}

bool brindleScore::request(const std::string& pathAndQuery, std::string& body) {
    body.clear();
    const plat::HttpResponse reply = objPlatform.httpGet(
        m_config.serverAddress + pathAndQuery,
        plat::HttpTimeouts{m_config.connectTimeoutMs, m_config.totalTimeoutMs});
    if (!reply.ok) return false;
    // A refusal or an error page is no answer from the score server.
    if (reply.status < 200 || reply.status >= 300) return false;
    body = reply.body;
    return true;
}

void brindleScore::savePending(const std::string& transID, const std::string& scoreText,
                               const std::string& level, const std::string& checkValue) {
    objPlatform.saveSetting(kApp, "keyboard", "identify", transID);
    objPlatform.saveSetting(kApp, "installation", "rgsv", scoreText);
    objPlatform.saveSetting(kApp, "settings", "gameLev", level);
    objPlatform.saveSetting(kCheckApp, "settings", "setupInfo", checkValue);
    objPlatform.saveSetting(kApp, "keyboard", kPostedAsKey, "0");   // not posted yet
}

std::string brindleScore::postingNumber(const std::string& storedTrans) {
    const std::string kept = objPlatform.getSetting(kApp, "keyboard", kPostedAsKey, "0");
    const size_t colon = kept.find(':');
    if (colon != std::string::npos && std::string_view(kept).substr(colon + 1) == storedTrans &&
        score::isDigits(std::string_view(kept).substr(0, colon), 15))
        return kept.substr(0, colon);
    // Kept before the request goes, so that even a run that ends while it waits has the
    // number for the next try.
    std::string number = std::to_string(objPlatform.systemTickMs());
    objPlatform.saveSetting(kApp, "keyboard", kPostedAsKey, number + ":" + storedTrans);
    return number;
}

brindleScore::Pending brindleScore::readPending() {
    Pending pending;
    const std::string storedScore = objPlatform.getSetting(kApp, "installation", "rgsv", "0");
    const std::string storedCheck = objPlatform.getSetting(kCheckApp, "settings", "setupInfo", "0");
    const std::string storedTrans = objPlatform.getSetting(kApp, "keyboard", "identify", "");
    pending.transID = storedTrans;
    pending.level = objPlatform.getSetting(kApp, "settings", "gameLev", "0");

    if (storedScore == "0") {
        pending.result = kNothingPending;
        return pending;
    }
    pending.result = kInvalid;
    if (score::leadingNumber(storedTrans) < m_config.transOffset) return pending;

    const std::string scoreText = decodeText(storedScore, storedTrans);
    const std::string checkText = decodeText(storedCheck, storedTrans);
    if (scoreText.size() < 2) return pending;
    const std::string digits = scoreText.substr(0, scoreText.size() - 1);
    if (!score::isDigits(digits, 9)) return pending;
    pending.score = score::leadingNumber(digits);
    pending.difficultyCode = scoreText.substr(scoreText.size() - 1);
    if (int64_t{score::leadingNumber(checkText)} - m_config.checkOffset != pending.score) return pending;
    pending.result = kDone;
    return pending;
}

void brindleScore::storeScore(const std::string& whichFile, int32_t lngScore, int32_t lngDifficulty,
                              int32_t lngWave, const std::string& strStats, bool blnCheating) {
    if (!blnActive) return;
    if (blnCheating) lngScore = 50;
    std::string scoreText = std::to_string(lngScore);
    if (lngDifficulty >= 1 && lngDifficulty <= 5) scoreText += std::to_string(score::difficultyCode(lngDifficulty));

    const plat::DateTime now = objPlatform.currentDateTime();
    const int64_t secondsSinceMidnight = now.hour * 3600 + now.minute * 60 + now.second;
    const std::string transID = std::to_string(secondsSinceMidnight + m_config.transOffset);

    if (lngScore == 0) return;

    if (!whichFile.empty()) writeReport(whichFile, strStats);

    const std::string checkValue = std::to_string(int64_t{lngScore} + m_config.checkOffset);
    savePending(transID, encodeText(scoreText, transID), std::to_string(lngWave),
                encodeText(checkValue, transID));
}

// Writes this game's report as the upload file. An older game's report must never travel
// with this score: when there is no new report, or it cannot be written (a full disk, a
// folder that refuses writes), the old file goes; where even that is refused, this run
// remembers not to send it.
void brindleScore::writeReport(const std::string& whichFile, const std::string& strStats) {
    const std::string stats = trimSpaces(strStats);
    arrWork.assign(stats.begin(), stats.end());
    const bool written = !stats.empty() && plat::writeFileAtomic(whichFile, encode64(arrWork) + "\r\n");
    m_staleReport.clear();
    if (written) return;
    if (std::remove(whichFile.c_str()) != 0 && errno != ENOENT) m_staleReport = whichFile;
}

int32_t brindleScore::validateScore(int32_t cutoff) {
    if (!blnActive) return kDone;
    const Pending pending = readPending();
    if (pending.result != kDone) return pending.result;
    return pending.score < cutoff ? kBelowCutoff : kDone;
}

int32_t brindleScore::sendScore(int32_t cutoff) {
    if (!blnActive) return kDone;
    const Pending pending = readPending();
    if (pending.result != kDone) return pending.result;
    if (pending.score < cutoff) return kBelowCutoff;
    if (!Online()) return kOffline;

    strTransID = postingNumber(pending.transID);
    const std::string scoreText = std::to_string(pending.score) + pending.difficultyCode;
    const std::string userScore = encodeText(scoreText, strTransID);
    const std::string verification =
        encodeText(std::to_string(int64_t{pending.score} + m_config.verifyOffset), strTransID);

    // The server refuses longer profile values, so they go as long as it stores them.
    using score::cutAtCharacter;
    using score::urlEncode;
    const std::string query =
        "update_blah.php?GameName=" + urlEncode(score::kGameName) +
        "&UserName=" + urlEncode(cutAtCharacter(filterWords(strUserName), score::kMaxNameBytes)) +
        "&UserEmail=" + urlEncode(cutAtCharacter(filterWords(strUserEmail), score::kMaxEmailBytes)) +
        "&UserCountry=" + urlEncode(cutAtCharacter(strUserCountry, score::kMaxCountryBytes)) +
        "&GameID=" + urlEncode(m_config.gameID) +
        "&TransID=" + urlEncode(strTransID) +
        "&UserScore=" + urlEncode(userScore) +
        "&UserNameVerify=" + urlEncode(verification) +
        "&GameDifficulty=" + urlEncode(pending.difficultyCode) +
        "&GameLevel=" + urlEncode(pending.level);
    std::string reply;
    if (!request(query, reply) || !acknowledged(reply)) return kSendError;
    return kDone;
}

int32_t brindleScore::checkScore(int16_t inTop) {
    if (!blnActive) return 0;
    const std::string storedScore = objPlatform.getSetting(kApp, "installation", "rgsv", "0");
    const std::string storedTrans = objPlatform.getSetting(kApp, "keyboard", "identify", "");
    const std::string scoreText = decodeText(storedScore, storedTrans);
    const std::string difficultyCode = scoreText.empty() ? "" : scoreText.substr(scoreText.size() - 1);

    std::string reply;
    const bool answered = request(
        "view_positional.php?InTop=" + std::to_string(inTop) +
            "&GameName=" + score::urlEncode(score::kGameName) +
            "&GameID=" + score::urlEncode(m_config.gameID) +
            "&GameDifficulty=" + score::urlEncode(difficultyCode),
        reply);
    if (!answered || reply.empty()) return -1;
    return score::findPosition(reply, strTransID);
}

int32_t brindleScore::obtainRemoteData(int16_t inTop, int16_t intDifficulty) {
    lngReturned = 0;
    if (!blnActive) return 0;
    std::string reply;
    const bool answered = request(
        "view_positional.php?InTop=" + std::to_string(inTop) +
            "&GameName=" + score::urlEncode(score::kGameName) +
            "&GameID=" + score::urlEncode(m_config.gameID) +
            "&GameDifficulty=" + std::to_string(score::difficultyCode(intDifficulty)),
        reply);
    if (!answered || reply.empty()) return -1;

    const size_t wanted = inTop < 1 ? 0 : std::min<size_t>(static_cast<size_t>(inTop), kMaxEntries);
    for (score::RemoteEntry& entry : score::parseTopList(reply, wanted)) {
        ++lngReturned;
        arrScores[lngReturned] = entry.score;
        arrNames[lngReturned] = std::move(entry.name);
        arrLevels[lngReturned] = entry.level;
    }
    return 0;
}

int32_t brindleScore::obtainScore(int32_t lngWhich) const {
    if (lngWhich < 1 || lngWhich > lngReturned) return 0;
    return arrScores[lngWhich];
}

std::string brindleScore::obtainName(int32_t lngWhich) const {
    if (lngWhich < 1 || lngWhich > lngReturned) return {};
    return arrNames[lngWhich];
}

int32_t brindleScore::obtainLevel(int32_t lngWhich) const {
    if (lngWhich < 1 || lngWhich > lngReturned) return 0;
    return arrLevels[lngWhich];
}

int32_t brindleScore::sendStats(const std::string& whichFile) {
    if (!blnActive) return kDone;
    if (whichFile == m_staleReport) return kSendError;

    std::ifstream file(whichFile, std::ios::binary);
    if (!file) return kSendError;
    std::string line;
    std::getline(file, line);
    arrWork = decode64(line);
    std::string text = trimSpaces(std::string(arrWork.begin(), arrWork.end()));
    replaceAll(text, "\r\n", "<br>");

    const size_t pieces = std::max<size_t>(1, (text.size() + kStatsPieceSize - 1) / kStatsPieceSize);
    if (pieces > kMaxStatsPieces) return kSendError;

    const Pending pending = readPending();
    if (pending.result != kDone) return pending.result;
    if (!Online()) return kOffline;

    const std::string scoreText = std::to_string(pending.score) + pending.difficultyCode;
    const std::string userScore = encodeText(scoreText, strTransID);
    const std::string verification =
        encodeText(std::to_string(int64_t{pending.score} + m_config.verifyOffset), strTransID);

    using score::urlEncode;
    for (size_t piece = 0; piece < pieces; ++piece) {
        const std::string_view part = std::string_view(text).substr(
            std::min(text.size(), piece * kStatsPieceSize), kStatsPieceSize);
        std::string reply;
        const bool answered = request(
            "update_blah.php?UserNameVerify=" + urlEncode(verification) +
                "&stats=y&StatText=" + urlEncode(part) +
                "&GameName=" + urlEncode(score::kGameName) +
                "&GameID=" + urlEncode(m_config.gameID) +
                "&TransID=" + urlEncode(strTransID) +
                "&UserScore=" + urlEncode(userScore) +
                "&GameDifficulty=" + urlEncode(pending.difficultyCode),
            reply);
        if (!answered || !acknowledged(reply)) return kSendError;
        objPlatform.doEvents();
    }
    return kDone;
}

void brindleScore::wackScore(const std::string& whichFile) {
    if (!blnActive) return;
    if (!whichFile.empty() && std::remove(whichFile.c_str()) == 0) m_staleReport.clear();
    savePending("0", "0", "0", "0");
}
