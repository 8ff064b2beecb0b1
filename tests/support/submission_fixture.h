// The game window on the fake machine, ready for the scoreboard's dialogues: the player
// profile in place, the prompt channel working, and a player who answers prompts.
#pragma once

#include "platform/real.h"
#include "scoreboard/brindleScore.h"
#include "support/fake_folder.h"
#include "support/game_on_fake.h"
#include "support/url_query.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace scoretest {

// A request of the fake machine made for real by curl, with the time-outs it was given.
inline plat::HttpResponse overCurl(plat::fake::FakePlatform& machine, const std::string& url) {
    return plat::fetchUrl(url, machine.httpRequests().back().timeouts);
}

// The scenario tests' game (a recording for every name, the player profile, the test seed).
class SubmissionFixture : public testing::Test, public cbtest::GameOnFake {
protected:
    SubmissionFixture() {
        fake.setHttpHandler([this](const std::string& url) {
            sent.push_back(parseUrl(url));
            return answer(url);
        });
    }

    // What start-up does before the scoreboard is used: the sound device, the keyboard,
    // the profile check (which creates and unlocks the client).
    void startUp() {
        game.strSystemFolder = fake.systemFolder();
        game.objDS = fake.sound();
        game.setUpKeyboard();
        game.checkProfile();
    }

    // Start-up with the client pointed at a server on this machine.
    void startUpWith(const std::string& base, int timeoutMs = 5000) {
        fake.seedSetting("clatterbox", "scoreboard", "server", base);
        fake.seedSetting("clatterbox", "scoreboard", "timeoutMs", std::to_string(timeoutMs));
        startUp();
    }

    // The fake machine hands every request to curl, with the time-outs the game asked for.
    void answerOverCurl() {
        answer = [this](const std::string& url) { return overCurl(fake, url); };
    }

    // Runs game code until it returns or the script ends it; true when it returned.
    bool run(const std::function<void()>& body) {
        try {
            body();
        } catch (const plat::fake::EndOfRun&) {
            return false;
        }
        return true;
    }

    // The player presses `key` once the prompt `sound` has been played `times` times.
    void pressWhenPlayed(const std::string& sound, const std::string& key, size_t times = 1) {
        pressWhenPlayed(sound, std::vector<std::string>{key}, times, 20);
    }
    // The same for several keys, the first `delayMs` after the prompt started and the
    // others 150 ms apart.
    void pressWhenPlayed(const std::string& sound, std::vector<std::string> keys, size_t times,
                         int64_t delayMs) {
        auto poll = std::make_unique<std::function<void()>>();
        std::function<void()>* self = poll.get();
        *poll = [this, sound, keys, times, delayMs, self] {
            if (fake.count(sound, "play") < times) {
                fake.at(fake.nowMs() + 10, *self);
                return;
            }
            for (size_t i = 0; i < keys.size(); ++i)
                fake.tapKey(fake.nowMs() + delayMs + static_cast<int64_t>(i) * 150, keys[i]);
        };
        fake.at(fake.nowMs() + 10, *poll);
        m_pollers.push_back(std::move(poll));
    }

    size_t played(const std::string& sound) const { return fake.count(sound, "play"); }

    // The names played on any channel from the given virtual time on, in order.
    std::vector<std::string> playedSince(int64_t fromMs) const {
        std::vector<std::string> names;
        for (const auto& event : fake.log())
            if (event.timeMs >= fromMs && event.op == "play") names.push_back(event.name);
        return names;
    }

    // What sayScoreEntry queues for an entry, read back from the speech queue.
    std::vector<std::string> spokenEntry(int32_t points, int32_t level) {
        game.stopSpeech();
        game.sayScoreEntry(points, level);
        std::vector<std::string> names(game.arrSpeechQueue.begin() + 1,
                                       game.arrSpeechQueue.begin() + 1 + game.intSpeechCount);
        game.stopSpeech();
        return names;
    }

    std::string pending(std::string_view app, std::string_view section, std::string_view key) const {
        return fake.setting(app, section, key).value_or("<absent>");
    }
    bool scorePending() const { return pending("clatterbox", "installation", "rgsv") != "0" &&
                                       pending("clatterbox", "installation", "rgsv") != "<absent>"; }

    // A finished game of this many points, stored as game over stores it.
    void finishGame(int32_t points, int32_t difficulty = 2, int32_t level = 5) {
        game.lngScore = points;
        game.lngDifficulty = difficulty;
        game.lngLevel = level;
        game.strStats = "Final Score: " + std::to_string(points) + "\r\nLevel: " + std::to_string(level) + "\r\n";
        game.storeGameScore();
    }

    std::vector<ParsedUrl> sent;
    std::function<plat::HttpResponse(const std::string&)> answer = [](const std::string&) {
        plat::HttpResponse refused;
        refused.error = "connection refused";
        return refused;
    };

private:
    std::vector<std::unique_ptr<std::function<void()>>> m_pollers;
};

// Lists an entry with the transaction of the latest post at `position` (0: not placed).
inline std::function<plat::HttpResponse(const std::string&)> boardPlacing(std::vector<ParsedUrl>& sent,
                                                                         int position) {
    return [&sent, position](const std::string& url) {
        if (url.find("view_positional.php") == std::string::npos) return replyWith("OK");
        std::string transID = "none";
        for (const ParsedUrl& request : sent)
            if (request.path == "update_blah.php" && request.get("stats") == "<absent>")
                transID = request.get("TransID");
        std::vector<score::RemoteEntry> entries;
        for (int i = 1; i <= 10; ++i)
            entries.push_back({100000 - i, "Someone", 9, i == position ? transID : "1" + std::to_string(i)});
        return replyWith(score::formatTopList(entries));
    };
}

}  // namespace scoretest
