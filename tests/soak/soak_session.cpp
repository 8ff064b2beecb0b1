// One session of the soak: the program started on the fake machine and a random player
// who, at every yield, decides what to press next, as a player would who hears the game.
#include "soak.h"
#include "soak_checks.h"

#include "game/frmMain.h"
#include "platform/fake/fake_folder.h"
#include "platform/fake/fake_platform.h"
#include "scoreboard/scorecodec.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

namespace soak {
namespace {

constexpr int64_t kGameCapMs = 5 * 60 * 1000;            // longer games are left by Escape and Enter
constexpr int64_t kStuckMs = kGameCapMs + 10 * 60 * 1000;  // nothing began or ended for this long
constexpr int64_t kPlayCheckEveryMs = 250;
constexpr int kMostGamesPerSession = 10;

// Files the game writes; a session starts without them, like a fresh installation.
const char* const kWrittenFiles[] = {"highscor.dat", "options.dat",    "speaker setting.dat",
                                     "stats.txt",    "tempstats.dat", "game_cheats.txt"};

// What the main menu says: its instructions and its items.
const char* const kMainMenuPrompts[] = {"arrows",          "startGame", "options",      "viewLocalTop10",
                                        "viewRemoteTop10", "sendScore", "learnSounds",  "testSpeakers",
                                        "quit"};
const char* const kDifficultyPrompts[] = {"difficultyArrows", "dif1", "dif2", "dif3"};

// The typed codes by index, as a player types them.
const char* const kCodes[13] = {"",       "37vigourstage", "twinclockx48", "earlyboon", "plus47vigour",
                                "vexvexvex", "upupaway",    "treat",        "hi37hi",    "41zap",
                                "wvkpj",  "so4qbem",       "352fine"};

const char* const kDirections[] = {"Right", "Left", "Up", "Down"};
const char* const kToolKeys[] = {"E", "C", "W", "S"};
const char* const kInfoKeys[] = {"H", "T", "LeftShift", "RightShift", "Enter", "NumpadEnter", "Numpad0", "I"};
const char* const kOtherPlayKeys[] = {"M", "1", "2", "3", "4", "5", "PageUp", "PageDown", "Tab", "LeftCtrl", "RightCtrl"};
const char* const kPauseKeys[] = {"T", "I", "H", "E", "LeftShift", "Enter", "PageUp", "PageDown", "Numpad0", "Up"};
const char* const kAnswerKeys[] = {"Space", "Tab", "Down", "Up", "Q", "Numpad5", "A"};  // go on with the game
const char* const kCutKeys[] = {"Down", "Up", "Home", "End", "Tab", "Space", "Enter", "A", "Y", "N", "Escape"};
const char* const kMenuNoise[] = {"Up", "Down", "Tab", "Y", "N", "Q", "7", "Numpad3", "F2"};
const char* const kSubmenuKeys[] = {"Up", "Down", "Home", "End", "Tab", "Enter", "Space", "Y", "N", "Escape"};

template <size_t N>
const char* pick(std::mt19937_64& rng, const char* const (&keys)[N]) {
    return keys[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

std::string keyNameFor(char c) {
    if (c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c - 'a' + 'A'));
    return std::string(1, c);
}

bool contains(const char* const* first, const char* const* last, const std::string& name) {
    return std::find_if(first, last, [&](const char* p) { return name == p; }) != last;
}

// The value of a query key in a URL, or empty.
std::string queryValue(const std::string& url, const std::string& key) {
    const size_t at = url.find(key + "=");
    if (at == std::string::npos) return {};
    const size_t start = at + key.size() + 1;
    return url.substr(start, url.find('&', start) - start);
}

void removeWrittenFiles(const std::string& folder) {
    std::error_code ignored;
    for (const char* name : kWrittenFiles) std::filesystem::remove(plat::joinPath(folder, name), ignored);
}

// A key of the main menu's plan; the last letter of a typed code carries its index.
struct PlanKey {
    std::string key;
    int code = 0;
};

class Session {
public:
    explicit Session(uint64_t seed);
    SessionResult run();

private:
    bool onYield();
    void fail(const std::string& what);
    void failAll(const Problems& problems, const std::string& when);

    void gameStarted(int64_t now);
    void gameFinished(int64_t now);
    void watchGame(int64_t now, uintptr_t depth);

    void playTurn(int64_t now);
    void pauseTurn(int64_t now);
    void breakableTurn(int64_t now);
    void menuTurn(int64_t now);
    void planMainMenu();
    void typeCode(int index, int64_t now);
    void watchCode(int index, int64_t dueMs);

    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_rng) < p; }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
    void tap(int64_t atMs, const std::string& key, int64_t holdMs = 30) { m_fake.tapKey(atMs, key, holdMs); }
    // One of the keys, held for a while. The draws are made one after the other, so that a
    // seed plays the same session whatever order a compiler evaluates arguments in.
    template <size_t N>
    void tapOneOf(int64_t atMs, const char* const (&keys)[N], int holdLow, int holdHigh) {
        const char* key = pick(m_rng, keys);
        tap(atMs, key, between(holdLow, holdHigh));
    }
    std::string lastPrompt() const;
    bool inMainMenu() const;
    std::string directionToNearestCoin(int64_t& holdMs);
    void answerHttp();

    std::mt19937_64 m_rng;
    std::string m_folder;
    plat::fake::FakePlatform m_fake;
    Checker m_checker;
    std::unique_ptr<frmMain> m_game;
    SessionResult m_result;
    Figures& m_figures = m_result.figures;
    int m_targetGames = 1;
    int m_gamesFinished = 0;
    int64_t m_nextTurn = 0;
    int64_t m_lastProgress = 0;
    std::deque<PlanKey> m_plan;
    std::string m_lastTransID = "none";
    Checker::Record m_record;         // what the files must show of the finished games

    // The game being played.
    bool m_playing = false;
    int64_t m_gameStart = 0;
    double m_skill = 0;               // how often the player walks to the nearest coin
    int64_t m_quitAt = 0;             // when the player means to leave by Escape and Enter (0: never)
    int64_t m_windfallAt = 0;         // when a Normal game gets its 2,000,000 points (0: never)
    bool m_windfall = false;
    bool m_quitting = false;          // Escape was pressed to leave
    bool m_capped = false;
    bool m_enterSent = false;
    bool m_bonusKindSeen = false;
    bool m_inBonus = false, m_hadBonus = false, m_usedTool = false, m_paused = false, m_wasPaused = false;
    std::array<int32_t, 5> m_tools{};
    int32_t m_level = 1;
    int64_t m_nextPlayCheck = 0;
    uintptr_t m_gameDepth = 0, m_menuDepth = 0;
    struct CodeWatch {
        int index = 0;
        int64_t dueMs = 0;
        int32_t usedBefore = 0;
        bool activeBefore = false;
    } m_code;
};

Session::Session(uint64_t seed)
    : m_rng(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull),
      m_folder([] {
          removeWrittenFiles(soakFolder());
          return soakFolder();
      }()),
      m_fake(m_folder),
      m_checker(m_folder) {
    m_targetGames = between(1, kMostGamesPerSession);
    m_fake.setLogging(false);
    // The clock moves 2 to 16 ms per yield: a fast machine or a slow one. (The scenario
    // tests run at 1 ms; coarser steps let the soak play more games and put more keys
    // into one yield.)
    const int steps[] = {2, 4, 8, 16, 16, 16, 16, 16};
    m_fake.setStepMs(steps[between(0, 7)]);
    m_fake.setTimeLimit(int64_t{m_targetGames + 2} * kStuckMs);
    m_fake.setConnected(chance(0.85));
    // Some sessions start from options someone chose before.
    if (chance(0.3)) {
        std::string text;
        for (int i = 0; i < 5; ++i) text += chance(0.5) ? "#TRUE#\r\n" : "#FALSE#\r\n";
        text += std::to_string(-50 * between(0, 60)) + "\r\n";
        std::ofstream(plat::joinPath(m_folder, "options.dat"), std::ios::binary) << text;
    }
    answerHttp();
    m_fake.endRunWhen([this] { return onYield(); });
}

// The score server answers like the real one, refuses, or sends nonsense, by session.
void Session::answerHttp() {
    const int server = between(0, 9);
    if (server < 4) return;   // no answer: connection refused
    const uint64_t junkSeed = m_rng();
    m_fake.setHttpHandler([this, server, junkSeed](const std::string& url) {
        plat::HttpResponse response;
        response.ok = true;
        response.status = 200;
        if (server == 9) {
            std::mt19937_64 junk(junkSeed ^ std::hash<std::string>{}(url));
            const size_t length = std::uniform_int_distribution<size_t>(0, 120)(junk);
            for (size_t i = 0; i < length; ++i)
                response.body += "count=:@;~^[]0123456789abc\r\n"[junk() % 28];
            response.status = junk() % 4 == 0 ? 500 : 200;
            return response;
        }
        if (url.find("view_positional.php") == std::string::npos) {
            const std::string transID = queryValue(url, "TransID");
            if (!transID.empty()) m_lastTransID = transID;
            response.body = "OK";
            return response;
        }
        std::mt19937_64 list(junkSeed ^ std::hash<std::string>{}(url));
        const int entries = static_cast<int>(list() % 11);
        const int placed = static_cast<int>(list() % 12);
        std::vector<score::RemoteEntry> top;
        for (int i = 1; i <= entries; ++i)
            top.push_back({5000000 - 1000 * i, "Player " + std::to_string(i), i,
                           i == placed ? m_lastTransID : std::to_string(1000 + i)});
        response.body = score::formatTopList(top);
        return response;
    });
}

SessionResult Session::run() {
    while (m_result.failures.empty() && m_gamesFinished < m_targetGames) {
        m_game = std::make_unique<frmMain>(m_fake);
        m_game->seedRandom(static_cast<uint32_t>(m_rng()));
        m_lastProgress = m_fake.nowMs();
        m_nextTurn = 0;
        m_plan.clear();
        ++m_figures.programRuns;
        try {
            m_game->formLoad();
            fail("start-up returned without ending the program");
        } catch (const ProgramExit&) {
            m_game->formUnload();
            // What this run leaves behind reads back as the next start will read it.
            Problems problems;
            m_checker.checkFiles(*m_game, m_record, m_fake.clipboardText(), problems);
            failAll(problems, "after the program ended");
        } catch (const GameEnded&) {
            fail("a game ended outside the main menu");
        } catch (const plat::fake::EndOfRun& end) {
            if (m_result.failures.empty())
                fail(end.timeLimit ? "the session ran past its virtual time limit" : "the run ended unexpectedly");
        } catch (const std::exception& error) {
            fail(std::string("an exception reached the top: ") + error.what());
        }
        m_game.reset();
        m_playing = false;
    }
    m_figures.virtualMs = m_fake.nowMs();
    return m_result;
}

void Session::fail(const std::string& what) {
    if (m_result.failures.empty()) m_result.failedGame = m_figures.games;
    m_result.failures.push_back(what);
}

void Session::failAll(const Problems& problems, const std::string& when) {
    for (const std::string& problem : problems) fail(problem + " (" + when + ")");
}

std::string Session::lastPrompt() const {
    return m_game->objSayBuffer ? m_game->objSayBuffer->name() : std::string();
}

bool Session::inMainMenu() const {
    return m_game->strMode == "menu" &&
           contains(std::begin(kMainMenuPrompts), std::end(kMainMenuPrompts), lastPrompt());
}

// The player's turn at every yield, inside whatever loop the program is in. True ends
// the run: a check failed or the program is stuck.
bool Session::onYield() {
    if (!m_game || !m_result.failures.empty()) return true;
    frmMain& game = *m_game;
    const int64_t now = m_fake.nowMs();
    const uintptr_t depth = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    const std::string& mode = game.strMode;

    if (!m_playing && mode == "game") gameStarted(now);
    if (m_playing) {
        watchGame(now, depth);
        if (inMainMenu()) gameFinished(now);
    } else if (inMainMenu()) {
        m_menuDepth = std::max(m_menuDepth, depth);
    }
    if (m_code.index != 0 && now >= m_code.dueMs) {
        const frmMain::Cheat& cheat = game.arrCheats[m_code.index];
        if (game.lngCheatsUsed != m_code.usedBefore || cheat.blnActive != m_code.activeBefore)
            ++m_figures.codes[m_code.index];
        m_code.index = 0;
    }
    if (now - m_lastProgress > kStuckMs) fail("nothing happened for " + std::to_string(kStuckMs / 1000) +
                                              " s in mode \"" + mode + "\" after \"" + lastPrompt() + "\"");
    if (!m_result.failures.empty()) return true;

    if (now < m_nextTurn) return false;
    if (mode == "game") playTurn(now);
    else if (mode == "pause game") pauseTurn(now);
    else if (mode == "play breakable sound") breakableTurn(now);
    else if (mode == "menu") menuTurn(now);
    // "play sound": the game speaks and waits; there is nothing to press.
    return !m_result.failures.empty();
}

void Session::gameStarted(int64_t now) {
    frmMain& game = *m_game;
    m_playing = true;
    m_lastProgress = now;
    ++m_figures.games;
    ++m_figures.byDifficulty[std::clamp(game.lngDifficulty, 1, 3)];
    m_gameStart = now;
    m_skill = std::uniform_real_distribution<double>(0, 1)(m_rng);
    m_quitAt = chance(0.2) ? between(3000, 240000) : 0;
    m_windfall = false;
    m_windfallAt = game.lngDifficulty == 2 && chance(0.1) ? between(1000, 60000) : 0;
    m_quitting = m_capped = m_enterSent = false;
    m_inBonus = m_hadBonus = m_usedTool = m_paused = m_wasPaused = false;
    m_tools = game.arrTools;
    m_level = game.lngLevel;
    m_nextPlayCheck = now;
    m_gameDepth = 0;
    // The codes file is looked for after every game: only a game that earns it writes it.
    std::error_code ignored;
    std::filesystem::remove(plat::joinPath(m_folder, "game_cheats.txt"), ignored);
}

void Session::watchGame(int64_t now, uintptr_t depth) {
    frmMain& game = *m_game;
    const std::string& mode = game.strMode;
    const bool inPlay = mode == "game" || mode == "pause game";
    // The game loop's own yield is the shallowest in play; the first second is left out,
    // where the game's set-up yields deeper and a game may end before its first pass.
    if (mode == "game" && now - m_gameStart > 1000) m_gameDepth = std::max(m_gameDepth, depth);

    if (game.blnBonusRound && !m_inBonus) {
        ++m_figures.bonusRounds;
        m_hadBonus = true;
        m_bonusKindSeen = false;
    }
    m_inBonus = game.blnBonusRound;
    if (m_inBonus && !m_bonusKindSeen) {
        // The round marks its own entry of the level log once it has begun.
        const int32_t kind = game.arrLevelLog[game.arrLevelLog[0].lngLevel].lngLevel;
        m_bonusKindSeen = kind < 0;
        if (kind == -1) ++m_figures.coinShowers;
        if (kind == -2) ++m_figures.mineFields;
    }

    if (now - m_gameStart > 100) {
        for (int tool = 1; tool <= 4; ++tool) {
            if (game.arrTools[tool] < m_tools[tool]) {
                m_figures.toolUses += m_tools[tool] - game.arrTools[tool];
                m_usedTool = true;
            }
        }
    }
    m_tools = game.arrTools;

    const bool paused = mode == "pause game";
    if (paused && !m_wasPaused) {
        ++m_figures.pauses;
        m_paused = true;
    }
    m_wasPaused = paused;

    if (game.lngLevel > m_level) m_figures.levelsBeaten += game.lngLevel - m_level;
    m_level = game.lngLevel;
    m_figures.highestLevel = std::max<int>(m_figures.highestLevel, game.lngLevel);

    if (m_windfallAt != 0 && now - m_gameStart >= m_windfallAt && mode == "game") {
        // Far more points than random play earns, so that the codes file gets written.
        game.addScore(2000000);
        m_windfall = true;
        m_windfallAt = 0;
        ++m_figures.windfalls;
    }

    if (inPlay && now >= m_nextPlayCheck) {
        m_nextPlayCheck = now + kPlayCheckEveryMs;
        ++m_figures.stateChecks;
        Problems problems;
        m_checker.checkPlay(game, now, problems);
        failAll(problems, "in mode \"" + mode + "\" at level " + std::to_string(game.lngLevel));
    }
}

void Session::gameFinished(int64_t now) {
    frmMain& game = *m_game;
    m_playing = false;
    m_lastProgress = now;
    ++m_gamesFinished;
    if (m_enterSent) ++(m_capped ? m_figures.endedByCap : m_figures.endedByEscape);
    else ++m_figures.endedByHealth;
    if (m_hadBonus) ++m_figures.gamesWithBonus;
    if (m_usedTool) ++m_figures.gamesWithTools;
    if (m_paused) ++m_figures.gamesPaused;
    if (m_gameDepth != 0) {
        m_figures.gameDepthLow = std::min(m_figures.gameDepthLow, m_gameDepth);
        m_figures.gameDepthHigh = std::max(m_figures.gameDepthHigh, m_gameDepth);
    }
    if (m_menuDepth != 0) {
        m_figures.menuDepthLow = std::min(m_figures.menuDepthLow, m_menuDepth);
        m_figures.menuDepthHigh = std::max(m_figures.menuDepthHigh, m_menuDepth);
    }
    m_menuDepth = 0;

    m_record.reports = m_gamesFinished;
    m_record.codesFile = game.lngScore >= 2000000 && game.lngDifficulty == 2;
    m_record.newestReport = game.strStats;
    m_record.score = game.lngScore;
    m_record.level = game.lngLevel;
    if (m_record.codesFile) ++m_figures.codesFiles;

    Problems problems;
    m_checker.checkGameOver(game, problems);
    m_checker.checkFiles(game, m_record, m_fake.clipboardText(), problems);
    failAll(problems, "after the game");
    m_nextTurn = now + between(0, 300);
}

// The nearest coin, as the player hears it: the direction to walk and how long to hold it.
std::string Session::directionToNearestCoin(int64_t& holdMs) {
    const frmMain& game = *m_game;
    int best = -1, bestX = 0, bestY = 0;
    for (int i = 1; i <= 50; ++i) {
        const CoinSlot& coin = game.arrCoins[i];
        if (!coin.blnActive) continue;
        const int dx = coin.intX - game.intPlayerX, dy = coin.intY - game.intPlayerY;
        const int distance = std::abs(dx) + std::abs(dy);
        if (best < 0 || distance < best) {
            best = distance;
            bestX = dx;
            bestY = dy;
        }
    }
    if (best <= 0) {
        holdMs = between(60, 600);
        return pick(m_rng, kDirections);
    }
    const bool across = bestX != 0 && (bestY == 0 || std::abs(bestX) >= std::abs(bestY) || chance(0.3));
    const int squares = std::min(across ? std::abs(bestX) : std::abs(bestY), 4);
    holdMs = squares * 135 + between(0, 60);
    if (across) return bestX > 0 ? "Right" : "Left";
    return bestY > 0 ? "Down" : "Up";
}

void Session::playTurn(int64_t now) {
    frmMain& game = *m_game;
    const int64_t age = now - m_gameStart;
    if (m_quitting) {
        // The Escape was not taken (its key was still held, or the game was busy): again.
        tap(now + 1, "Escape");
        m_nextTurn = now + 300;
        return;
    }
    if (age > kGameCapMs || (m_quitAt != 0 && age > m_quitAt)) {
        m_quitting = true;
        m_capped = age > kGameCapMs;
        tap(now + 1, "Escape");
        m_nextTurn = now + between(50, 300);
        return;
    }

    const int coinsLeft = static_cast<int>(game.lngCoinQuota) - game.intCoinsCollected;
    const double r = std::uniform_real_distribution<double>(0, 1)(m_rng);
    if (coinsLeft <= 2 && !game.blnBonusRound && chance(0.5)) {
        tap(now + 1, "Space");
        m_nextTurn = now + between(50, 400);
    } else if (r < 0.07) {
        // Mostly a tool the player carries, sometimes one they do not (and hear so).
        int tool = between(1, 4);
        for (int tries = 0; tries < 4 && game.arrTools[tool] <= 0 && chance(0.8); ++tries) tool = between(1, 4);
        tap(now + 1, kToolKeys[tool - 1]);
        m_nextTurn = now + between(30, 300);
    } else if (r < 0.11) {
        tapOneOf(now + 1, kInfoKeys, 20, 120);
        m_nextTurn = now + between(30, 500);
    } else if (r < 0.14) {
        tapOneOf(now + 1, kOtherPlayKeys, 20, 700);
        m_nextTurn = now + between(30, 300);
    } else if (r < 0.145) {
        tap(now + 1, "Space");
        m_nextTurn = now + between(30, 300);
    } else if (r < 0.16) {
        tap(now + 1, "P", between(20, 200));
        m_nextTurn = now + between(250, 400);
    } else if (r < 0.17) {
        typeCode(between(8, 12), now);
    } else if (r < 0.176) {
        tap(now + 1, "Escape");   // and then go on with the game
        m_nextTurn = now + between(50, 300);
    } else if (r < 0.178) {
        // The player switches to another window for a while: the keyboard is lost.
        const int64_t away = between(100, 3000);
        m_fake.at(now + 1, [this] { m_fake.setFocus(false); });
        m_fake.at(now + 1 + away, [this] { m_fake.setFocus(true); });
        ++m_figures.focusLosses;
        m_nextTurn = now + away + between(20, 300);
    } else if (r < 0.22) {
        m_nextTurn = now + between(100, 2000);   // listens
    } else {
        int64_t hold = 0;
        const std::string direction =
            chance(m_skill) ? directionToNearestCoin(hold) : (hold = between(60, 1500), pick(m_rng, kDirections));
        tap(now + 1, direction, hold);
        if (chance(0.1)) tap(now + 1, chance(0.5) ? "LeftCtrl" : "RightCtrl", hold);
        m_nextTurn = now + (chance(0.2) ? between(20, static_cast<int>(hold)) : hold + between(0, 150));
    }
}

void Session::pauseTurn(int64_t now) {
    const double r = std::uniform_real_distribution<double>(0, 1)(m_rng);
    if (r < 0.35) {
        tap(now + 1, "P");   // resumes once the P that paused has been released
        m_nextTurn = now + between(100, 400);
    } else if (r < 0.6) {
        tapOneOf(now + 1, kPauseKeys, 20, 300);
        m_nextTurn = now + between(50, 500);
    } else if (r < 0.7) {
        typeCode(frmMain::cheatGoodItem, now);
    } else if (r < 0.73) {
        tap(now + 1, "Escape");
        m_nextTurn = now + between(50, 300);
    } else {
        m_nextTurn = now + between(100, 1500);
    }
}

void Session::breakableTurn(int64_t now) {
    if (m_playing && lastPrompt() == "confirmExit") {
        if (m_quitting) {
            tap(now + 1, "Enter");
            m_enterSent = true;
        } else {
            tap(now + 1, pick(m_rng, kAnswerKeys));
            ++m_figures.exitQuestions;
        }
        m_nextTurn = now + between(100, 400);
        return;
    }
    // Any other announcement: a key may cut it short.
    if (chance(0.3)) tapOneOf(now + 1, kCutKeys, 20, 100);
    m_nextTurn = now + between(50, 600);
}

void Session::menuTurn(int64_t now) {
    if (!m_fake.scriptDone()) return;   // keys still on their way
    if (m_playing) return;              // game over's own dialogue; the main menu follows
    const std::string prompt = lastPrompt();
    m_nextTurn = now + between(20, 200);

    if (m_plan.empty()) {
        if (inMainMenu()) {
            planMainMenu();
        } else if (contains(std::begin(kDifficultyPrompts), std::end(kDifficultyPrompts), prompt)) {
            if (chance(0.06)) {
                m_plan.push_back({"Escape"});
            } else {
                const int difficulty = between(1, 3);
                m_plan.push_back({"Home"});
                for (int i = 1; i < difficulty; ++i) m_plan.push_back({"Down"});
                m_plan.push_back({"Enter"});
            }
        } else {
            // Options, sound learning, top tens, speaker test, sending a score: look
            // around, answer, and sooner or later leave.
            tap(now + 1, pick(m_rng, kSubmenuKeys));
            m_nextTurn = now + between(50, 700);
            return;
        }
    }
    const PlanKey next = m_plan.front();
    m_plan.pop_front();
    if (next.code != 0) watchCode(next.code, now + 5);
    tap(now + 1, next.key, between(20, 80));
    m_nextTurn = now + between(60, 250);
}

// From the main menu: a game (maybe with codes typed first), a side trip, or the end of
// the program. Every item is reached from Home, whatever is selected.
void Session::planMainMenu() {
    if (m_gamesFinished >= m_targetGames || chance(0.02)) {
        if (chance(0.7)) {
            m_plan.push_back({"Escape"});
        } else {
            m_plan.push_back({"End"});
            m_plan.push_back({"Enter"});
        }
        return;
    }
    for (int noise = between(0, 2); noise > 0; --noise) m_plan.push_back({pick(m_rng, kMenuNoise)});
    if (chance(0.65)) {
        for (int index = 1; index <= 6; ++index) {
            if (!chance(index == frmMain::cheatHeadStart ? 0.25 : 0.08)) continue;
            const std::string code = kCodes[index];
            for (size_t i = 0; i < code.size(); ++i)
                m_plan.push_back({keyNameFor(code[i]), i + 1 == code.size() ? index : 0});
        }
        m_plan.push_back({"Home"});
        m_plan.push_back({"Enter"});
        return;
    }
    ++m_figures.menuVisits;
    const int item = between(2, 7);
    m_plan.push_back({"Home"});
    for (int i = 1; i < item; ++i) m_plan.push_back({"Down"});
    m_plan.push_back({"Enter"});
}

// Types a code as a fast typist does; a P is followed by the next letter in the same
// instant, or the pause it starts would break the code.
void Session::typeCode(int index, int64_t now) {
    const std::string code = kCodes[index];
    int64_t at = now + 1;
    for (size_t i = 0; i < code.size(); ++i) {
        tap(at, keyNameFor(code[i]), between(15, 40));
        if (code[i] != 'p') at += between(25, 90);
    }
    watchCode(index, at + 5);
    m_nextTurn = at + between(50, 300);
}

void Session::watchCode(int index, int64_t dueMs) {
    const frmMain& game = *m_game;
    m_code.index = index;
    m_code.dueMs = dueMs;
    m_code.usedBefore = game.lngCheatsUsed;
    m_code.activeBefore = game.arrCheats[index].blnActive;
}

}  // namespace

const std::string& soakFolder() {
    static const std::string folder = [] {
        const std::string made = plat::fake::makeFakeProgramFolder();
        plat::fake::writeFakeRecording(made, "gameIntro", 20);
        std::ofstream(plat::joinPath(made, "config.dat"), std::ios::binary)
            << "\"Soak\",\"soak@example.com\",\"Nowhere\"\r\n";
        return made;
    }();
    return folder;
}

SessionResult playSession(uint64_t seed) { return Session(seed).run(); }

}  // namespace soak
