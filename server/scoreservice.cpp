// The score server's answers, with every check a posted value must pass before it is stored.
#include "server/scoreservice.h"

#include <algorithm>
#include <chrono>

namespace {

// Every refusal is status 400 with the reason after "refused: "; the 404 replies below build the
// same prefix themselves.
ServiceReply refuse(std::string why) {
    return ServiceReply{400, "refused: " + why};
}

// Gives a pointer into the query, or null when the key is absent, so a missing key can be told
// from an empty value.
const std::string* find(const QueryParams& query, const std::string& key) {
    const auto it = query.find(key);
    return it == query.end() ? nullptr : &it->second;
}

// A missing key reads as the empty string, the same as a key sent with no value.
std::string valueOf(const QueryParams& query, const std::string& key) {
    const std::string* value = find(query, key);
    return value ? *value : std::string();
}

// A key given twice could smuggle a second value past the checks.
bool hasRepeatedKey(const QueryParams& query) {
    // upper_bound jumps to the first entry of the next key, so each distinct key is counted once;
    // for keys a, a, b the loop stops at a, whose count is 2.
    for (auto it = query.begin(); it != query.end(); it = query.upper_bound(it->first))
        if (query.count(it->first) > 1) return true;
    return false;
}

// Exactly one character from '5' to '9': "7" passes, while "", "4" and "10" are refused.
bool isDifficultyCode(const std::string& text) {
    return text.size() == 1 && text[0] >= '5' && text[0] <= '9';
}

}  // namespace

// Whole seconds, truncated by duration_cast; this is the clock the constructor takes by default.
int64_t ScoreService::systemClock() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Repeats are refused before any value is read, because find on a multimap yields only one of the
// equal keys.
bool ScoreService::checkGame(const QueryParams& query, ServiceReply& refusal) const {
    if (hasRepeatedKey(query)) {
        refusal = refuse("a key is repeated");
        return false;
    }
    if (valueOf(query, "GameName") != score::kGameName || valueOf(query, "GameID") != m_config.gameID) {
        refusal = refuse("unknown game");
        return false;
    }
    return true;
}

bool ScoreService::checkClaim(const QueryParams& query, Claim& claim, ServiceReply& refusal) const {
    if (!checkGame(query, refusal)) return false;
    claim.transID = valueOf(query, "TransID");
    // The transaction number is checked before decoding, since it is the key for both encoded
    // values below.
    if (!score::isDigits(claim.transID, 15)) {
        refusal = refuse("bad transaction number");
        return false;
    }
    const std::string difficulty = valueOf(query, "GameDifficulty");
    if (!isDifficultyCode(difficulty)) {
        refusal = refuse("bad difficulty");
        return false;
    }
    // '7' becomes code 7.
    claim.difficultyCode = difficulty[0] - '0';

    const std::string userScore = valueOf(query, "UserScore");
    const std::string verify = valueOf(query, "UserNameVerify");
    // The cap comes before decoding, so decodeText never works on more than kMaxEncoded bytes of
    // either value.
    if (userScore.size() > kMaxEncoded || verify.size() > kMaxEncoded) {
        refusal = refuse("value too long");
        return false;
    }
    // The score travels as its digits and the difficulty code, keyed by the transaction;
    // the verification is the score plus the verification offset under the same key.
    const std::string scoreText = score::decodeText(userScore, claim.transID, m_config.addend);
    const std::string verifyText = score::decodeText(verify, claim.transID, m_config.addend);
    // The decoded score must end with the posted difficulty digit: with GameDifficulty 7, "123457"
    // leaves the score "12345". At least one digit must come before it.
    if (scoreText.size() < 2 || scoreText.back() != difficulty[0]) {
        refusal = refuse("score does not verify");
        return false;
    }
    const std::string digits = scoreText.substr(0, scoreText.size() - 1);
    // Both parts must pass isDigits before leadingNumber and stoll read them as numbers.
    if (!score::isDigits(digits, 9) || !score::isDigits(verifyText, 10)) {
        refusal = refuse("score does not verify");
        return false;
    }
    claim.score = score::leadingNumber(digits);
    // With an offset of 1000, a score of 12345 needs a verification that decodes to 13345.
    if (std::stoll(verifyText) - m_config.verifyOffset != claim.score) {
        refusal = refuse("score does not verify");
        return false;
    }
    return true;
}

// Both kinds of post pass checkClaim, so a statistics piece carries the same encoded score as its
// score. Any stats value other than "y" posts a score.
ServiceReply ScoreService::update(const QueryParams& query, const std::string& peer) {
    ServiceReply refusal;
    Claim claim;
    if (!checkClaim(query, claim, refusal)) return refusal;
    return valueOf(query, "stats") == "y" ? postStats(query, claim, peer) : postScore(query, claim, peer);
}

ServiceReply ScoreService::postScore(const QueryParams& query, const Claim& claim, const std::string& peer) {
    PostedScore posted;
    posted.gameID = m_config.gameID;
    posted.difficultyCode = claim.difficultyCode;
    posted.score = claim.score;
    posted.transID = claim.transID;
    posted.name = valueOf(query, "UserName");
    posted.email = valueOf(query, "UserEmail");
    posted.country = valueOf(query, "UserCountry");
    // These limits count bytes, not characters.
    if (posted.name.size() > kMaxName || posted.email.size() > kMaxEmail || posted.country.size() > kMaxCountry)
        return refuse("value too long");
    const std::string level = valueOf(query, "GameLevel");
    if (!score::isDigits(level, 6)) return refuse("bad level");
    posted.level = score::leadingNumber(level);
    // A level of "0" or "201" passes the digit check but is refused here.
    if (posted.level < kLowestLevel || posted.level > kHighestLevel) return refuse("bad level");
    posted.peer = peer;
    // The store keeps this time. postStats later measures its window against it.
    posted.postedAt = m_clock();
    switch (m_store.addScore(posted)) {
        // A client that did not hear the first answer and posts again is told it arrived.
        case PostResult::Stored:
        case PostResult::Replayed: return ServiceReply{200, "OK"};
        // Leaves the switch for the refusal below.
        case PostResult::TransactionTaken: break;
    }
    return refuse("transaction already used");
}

ServiceReply ScoreService::postStats(const QueryParams& query, const Claim& claim, const std::string& peer) {
    StatsPiece piece;
    piece.text = valueOf(query, "StatText");
    if (piece.text.size() > kMaxStatsPiece) return refuse("value too long");
    piece.gameID = m_config.gameID;
    piece.transID = claim.transID;
    piece.score = claim.score;
    piece.difficultyCode = claim.difficultyCode;
    piece.peer = peer;
    // A score posted at t=1000 takes pieces while now is 1300 or less; at 1301 postedSince is
    // 1001, past its posting time, and the store answers TooLate.
    piece.postedSince = m_clock() - kStatsWindowSeconds;
    piece.maxPieces = kMaxStatsPieces;
    switch (m_store.appendStats(piece)) {
        case AppendResult::Stored: return ServiceReply{200, "OK"};
        // A missing score is the one refusal sent as 404 rather than 400.
        case AppendResult::NoSuchScore: return ServiceReply{404, "refused: no such score"};
        case AppendResult::Full: return refuse("statistics too long");
        case AppendResult::NotThePoster: return refuse("statistics from another address");
        case AppendResult::TooLate: break;
    }
    return refuse("statistics too late");
}

ServiceReply ScoreService::view(const QueryParams& query, const std::string& /*peer*/) {
    ServiceReply refusal;
    if (!checkGame(query, refusal)) return refusal;
    const std::string inTop = valueOf(query, "InTop");
    // InTop must be digits and at least 1. A value of 900 is then cut to kMaxInTop, 500 entries.
    if (!score::isDigits(inTop, 9) || std::stoi(inTop) < 1) return refuse("bad InTop");
    const std::string difficulty = valueOf(query, "GameDifficulty");
    if (!isDifficultyCode(difficulty)) return refuse("bad difficulty");
    // A longer list than a client can hold is cut to that length.
    const int count = std::min(std::stoi(inTop), kMaxInTop);
    const auto entries = m_store.topList(m_config.gameID, difficulty[0] - '0', count);
    return ServiceReply{200, score::formatTopList(entries)};
}

ServiceReply ScoreService::stats(const QueryParams& query, const std::string& /*peer*/) {
    ServiceReply refusal;
    if (!checkGame(query, refusal)) return refusal;
    const std::string transID = valueOf(query, "TransID");
    // Statistics are read by transaction alone, with no difficulty, and the store answers for the
    // newest score of it.
    if (!score::isDigits(transID, 15)) return refuse("bad transaction number");
    const auto stats = m_store.statsFor(m_config.gameID, transID);
    if (!stats) return ServiceReply{404, "refused: no such score"};
    return ServiceReply{200, *stats};
}

// Nothing is cached; each call asks the store.
bool ScoreService::healthy() {
    return m_store.healthy();
}
