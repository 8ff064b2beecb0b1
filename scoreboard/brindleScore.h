// The game's client of the score server: keeps the pending score in the per-user
// settings store, posts it with the player's profile, reads back positions and top
// lists, and uploads the statistics report in pieces.
#pragma once

#include "platform/platform.h"
#include "scoreboard/scorecodec.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class brindleScore {
public:
    explicit brindleScore(plat::Platform& platform);

    // Reads the server address, game identifier, offsets and addend from the settings
    // store (defaults when absent) and unlocks the client; false when the address is
    // not an http or https address.
    bool init();

    bool Online();  // unlocked and the machine reports a connection

    // Makes this game's score the pending score and writes the statistics upload file.
    void storeScore(const std::string& whichFile, int32_t lngScore, int32_t lngDifficulty,
                    int32_t lngWave, const std::string& strStats, bool blnCheating);
    int32_t sendScore(int32_t cutoff);      // posts the pending score; result code
    int32_t validateScore(int32_t cutoff);  // checks the pending score without posting

    const std::string& userName() const { return strUserName; }
    void userName(std::string value) { strUserName = std::move(value); }
    const std::string& useremail() const { return strUserEmail; }
    void useremail(std::string value) { strUserEmail = std::move(value); }
    const std::string& usercountry() const { return strUserCountry; }
    void usercountry(std::string value) { strUserCountry = std::move(value); }

    // Requests run to their end before the call returns, so nothing is ever still working
    // and there is nothing to cancel.
    bool stillWorking() const { return false; }
    void cancelOp() {}

    int32_t checkScore(int16_t inTop);  // position of the last posted score; -1 no reply
    void wackScore(const std::string& whichFile);  // deletes the file, clears the pending score
    int32_t obtainRemoteData(int16_t inTop, int16_t intDifficulty);  // 0, or -1 no reply
    int32_t numReturned() const { return lngReturned; }
    int32_t obtainScore(int32_t lngWhich) const;
    std::string obtainName(int32_t lngWhich) const;
    int32_t obtainLevel(int32_t lngWhich) const;
    int32_t sendStats(const std::string& whichFile);  // uploads the statistics file in pieces

    const score::ScoreConfig& config() const { return m_config; }

    // Result codes of sendScore, validateScore and sendStats.
    static constexpr int32_t kDone = 0;
    static constexpr int32_t kNothingPending = 1;
    static constexpr int32_t kInvalid = 2;
    static constexpr int32_t kBelowCutoff = 3;
    static constexpr int32_t kOffline = 4;
    static constexpr int32_t kSendError = 5;

    static constexpr size_t kMaxEntries = 500;      // entries a top list can hold
    static constexpr size_t kStatsPieceSize = 1000; // characters in one statistics request
    static constexpr size_t kMaxStatsPieces = 50;

private:
    // The pending score as read back from the settings store.
    struct Pending {
        int32_t result = kDone;   // kDone, kNothingPending or kInvalid
        int32_t score = 0;
        std::string difficultyCode;
        std::string level;
        std::string transID;      // the stored transaction number
    };
    Pending readPending();
    void writeReport(const std::string& whichFile, const std::string& strStats);
    void savePending(const std::string& transID, const std::string& scoreText,
                     const std::string& level, const std::string& checkValue);
    // The number the pending score is posted under: the one kept for it, or a new one
    // (the tick count), kept from now on.
    std::string postingNumber(const std::string& storedTrans);

    std::string encodeText(std::string_view text, std::string_view key) const;
    std::string decodeText(std::string_view text, std::string_view key);
    std::string filterWords(const std::string& text) const { return score::filterWords(text); }

    // One GET to the server; false when no usable reply arrived.
    bool request(const std::string& pathAndQuery, std::string& body);
    std::string settingText(std::string_view key, std::string_view fallback);
    int64_t settingNumber(std::string_view key, int64_t fallback);

    bool blnActive = false;
    std::string strTransID;
    std::string strUserEmail;
    std::string strUserName;
    std::string strUserCountry;
    int32_t lngReturned = 0;
    std::array<int32_t, kMaxEntries + 1> arrScores{};
    std::array<std::string, kMaxEntries + 1> arrNames{};
    std::array<int32_t, kMaxEntries + 1> arrLevels{};
    std::vector<uint8_t> arrWork;   // the statistics text on its way through Base64
    plat::Platform& objPlatform;    // performs the HTTP requests (the transfer control) and holds the settings store
    score::ScoreConfig m_config;
    std::string m_staleReport;      // an older game's report this run could neither replace nor delete
};
