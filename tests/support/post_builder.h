// Test helper: a score post built by hand, valid until a test spoils one of its values.
#pragma once

#include "scoreboard/scorecodec.h"

#include <string>
#include <utility>
#include <vector>

namespace scoretest {

inline const score::ScoreConfig kConfig;

// A score as a client posts it under a transaction number: "UserScore", the score's text
// (its points and the difficulty's letter), and "UserNameVerify", the points plus the
// verification offset.
struct EncodedScore {
    std::string userScore;
    std::string userNameVerify;
};
inline EncodedScore encodeScore(const std::string& scoreText, int64_t points, const std::string& transID,
                                const score::ScoreConfig& config = kConfig) {
    return {score::encodeText(scoreText, transID, config.addend),
            score::encodeText(std::to_string(points + config.verifyOffset), transID, config.addend)};
}

struct Post {
    std::vector<std::pair<std::string, std::string>> values;

    static Post valid(int32_t points, char difficultyCode, const std::string& transID) {
        const EncodedScore encoded = encodeScore(std::to_string(points) + difficultyCode, points, transID);
        Post post;
        post.values = {
            {"GameName", "clatterbox"},
            {"UserName", "Hand Made"},
            {"UserEmail", "hand@example.org"},
            {"UserCountry", "Iceland"},
            {"GameID", kConfig.gameID},
            {"TransID", transID},
            {"UserScore", encoded.userScore},
            {"UserNameVerify", encoded.userNameVerify},
            {"GameDifficulty", std::string(1, difficultyCode)},
            {"GameLevel", "3"},
        };
        return post;
    }
    Post& set(const std::string& key, const std::string& value) {
        for (auto& [k, v] : values)
            if (k == key) v = value;
        return *this;
    }
    Post& add(const std::string& key, const std::string& value) {
        values.emplace_back(key, value);
        return *this;
    }
    std::string url(const std::string& base) const {
        std::string url = base + "update_blah.php?";
        for (const auto& [key, value] : values) url += key + "=" + score::urlEncode(value) + "&";
        url.pop_back();
        return url;
    }
};

}  // namespace scoretest
