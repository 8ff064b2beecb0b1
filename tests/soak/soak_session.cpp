// One session of the soak: the program started on the fake machine (and started again
// after every quit), the bookkeeping of each game, and the checks after it.
#include "soak_session.h"

#include "support/fake_folder.h"
#include "scoreboard/scorecodec.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

namespace soak {
namespace {

std::string modeName(Mode mode) {
    switch (mode) {
        case Mode::None: return "none";
        case Mode::PlaySound: return "play sound";
        case Mode::PlayBreakableSound: return "play breakable sound";
        case Mode::Menu: return "menu";
        case Mode::Game: return "game";
        case Mode::PauseGame: return "pause game";
    }
    return "?";
}

constexpr int64_t kStuckMs = kGameCapMs + 10 * 60 * 1000;  // nothing began or ended for this long
constexpr int64_t kPlayCheckEveryMs = 250;
constexpr int kMostGamesPerSession = 10;

// What the main menu says: its instructions and its items.
const char* const kMainMenuPrompts[] = {"arrows",          "startGame", "options",      "viewLocalTop10",
                                        "viewRemoteTop10", "sendScore", "learnSounds",  "testSpeakers",
                                        "quit"};

// The value of a query key in a URL, or empty.
std::string queryValue(const std::string& url, const std::string& key) {
    const size_t at = url.find(key + "=");
    if (at == std::string::npos) return {};
    const size_t start = at + key.size() + 1;
    return url.substr(start, url.find('&', start) - start);
}

// The shared folder as a fresh installation has it: none of the files the game writes.
const std::string& freshSoakFolder() {
    std::error_code ignored;
    for (const char* name : kWrittenFiles) std::filesystem::remove(plat::joinPath(soakFolder(), name), ignored);
    return soakFolder();
}

}  // namespace

Session::Session(uint64_t seed)
    : m_rng(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull),
      m_run({.folder = freshSoakFolder(), .seed = std::nullopt}),
      m_checker(m_run.folder) {
    m_targetGames = between(1, kMostGamesPerSession);
    if (const char* path = std::getenv("CLATTERBOX_SOAK_SOUNDLOG"); path && *path) {
        m_soundLog.open(path, std::ios::binary | std::ios::app);
        m_soundLog << "session " << seed << "\n";
    }
    m_run.fake.setLogging(m_soundLog.is_open());
    m_run.fake.setLogLimit(std::numeric_limits<size_t>::max());
    // The clock moves 2 to 16 ms per yield: a fast machine or a slow one. (The scenario
    // tests run at 1 ms; coarser steps let the soak play more games and put more keys
    // into one yield.)
    const int steps[] = {2, 4, 8, 16, 16, 16, 16, 16};
    m_run.fake.setStepMs(steps[between(0, 7)]);
    m_run.fake.setTimeLimit(int64_t{m_targetGames + 2} * kStuckMs);
    m_run.fake.setConnected(chance(0.85));
    // Some sessions start from options someone chose before.
    if (chance(0.3)) {
        std::string text;
        for (int i = 0; i < 5; ++i) text += chance(0.5) ? "#TRUE#\r\n" : "#FALSE#\r\n";
        text += std::to_string(-50 * between(0, 60)) + "\r\n";
        std::ofstream(plat::joinPath(m_run.folder, "options.dat"), std::ios::binary) << text;
    }
    answerHttp();
    m_run.fake.endRunWhen([this] { return onYield(); });
}

// The score server answers like the real one, refuses, or sends nonsense, by session.
void Session::answerHttp() {
    const int server = between(0, 9);
    if (server < 4) return;   // no answer: connection refused
    const uint64_t junkSeed = m_rng();
    m_run.fake.setHttpHandler([this, server, junkSeed](const std::string& url) {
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
        // The program starts again on the same machine: its settings and clock go on.
        m_run.reopen();
        m_run.game.seedRandom(static_cast<uint32_t>(m_rng()));
        m_lastProgress = m_run.fake.nowMs();
        m_nextTurn = 0;
        m_plan.clear();
        ++m_figures.programRuns;
        try {
            m_run.game.formLoad();
            fail("start-up returned without ending the program");
        } catch (const ProgramExit&) {
            m_run.game.formUnload();
            // What this run leaves behind reads back as the next start will read it.
            Problems problems;
            m_checker.checkFiles(m_run.game, m_record, m_run.fake.clipboardText(), problems);
            failAll(problems, "after the program ended");
        } catch (const GameEnded&) {
            fail("a game ended outside the main menu");
        } catch (const plat::fake::EndOfRun& end) {
            if (m_result.failures.empty())
                fail(end.timeLimit ? "the session ran past its virtual time limit" : "the run ended unexpectedly");
        } catch (const std::exception& error) {
            fail(std::string("an exception reached the top: ") + error.what());
        }
        m_playing = false;
    }
    m_figures.virtualMs = m_run.fake.nowMs();
    writeSoundLog();
    return m_result;
}

// Appends the sound operations logged so far to the sound log file and forgets them, so
// that a long session's log never piles up in memory.
void Session::writeSoundLog() {
    if (!m_soundLog.is_open()) return;
    char line[512];
    for (const plat::fake::SoundEvent& e : m_run.fake.log()) {
        std::snprintf(line, sizeof line, "%lld %s %s %d %.9g %.9g %.9g %lld\n",
                      static_cast<long long>(e.timeMs), e.name.c_str(), e.op.c_str(), e.bufferId,
                      e.x, e.y, e.z, static_cast<long long>(e.value));
        m_soundLog << line;
    }
    m_run.fake.clearLog();
}

void Session::fail(const std::string& what) {
    if (m_result.failures.empty()) m_result.failedGame = m_figures.games;
    m_result.failures.push_back(what);
}

void Session::failAll(const Problems& problems, const std::string& when) {
    for (const std::string& problem : problems) fail(problem + " (" + when + ")");
}

std::string Session::lastPrompt() const {
    return m_run.game.objSayBuffer ? m_run.game.objSayBuffer->name() : std::string();
}

bool Session::inMainMenu() const {
    return m_run.game.strMode == Mode::Menu &&
           contains(kMainMenuPrompts, lastPrompt());
}

// The player's turn at every yield, inside whatever loop the program is in. True ends
// the run: a check failed or the program is stuck.
bool Session::onYield() {
    if (m_run.fake.log().size() >= 10000) writeSoundLog();
    if (!m_result.failures.empty()) return true;
    frmMain& game = m_run.game;
    const int64_t now = m_run.fake.nowMs();
    const uintptr_t depth = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    const Mode mode = game.strMode;

    if (!m_playing && mode == Mode::Game) gameStarted(now);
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
                                              " s in mode " + modeName(mode) + " after \"" + lastPrompt() + "\"");
    if (!m_result.failures.empty()) return true;

    if (now < m_nextTurn) return false;
    if (mode == Mode::Game) playTurn(now);
    else if (mode == Mode::PauseGame) pauseTurn(now);
    else if (mode == Mode::PlayBreakableSound) breakableTurn(now);
    else if (mode == Mode::Menu) menuTurn(now);
    // "play sound": the game speaks and waits; there is nothing to press.
    return !m_result.failures.empty();
}

void Session::gameStarted(int64_t now) {
    frmMain& game = m_run.game;
    m_playing = true;
    m_lastProgress = now;
    ++m_figures.games;
    ++m_figures.byDifficulty[std::clamp(game.lngDifficulty, 1, 3)];
    m_gameStart = now;
    m_skill = uniform();
    m_quitAt = chance(0.2) ? between(3000, 240000) : 0;
    m_windfallAt = game.lngDifficulty == 2 && chance(0.1) ? between(1000, 60000) : 0;
    m_quitting = m_capped = m_enterSent = false;
    m_inBonus = m_wasPaused = m_goOnSent = false;
    m_atGameStart = m_figures;
    m_tools = game.arrTools;
    m_level = game.lngLevel;
    m_nextPlayCheck = now;
    m_gameDepth = 0;
    // The codes file is looked for after every game: only a game that earns it writes it.
    std::error_code ignored;
    std::filesystem::remove(plat::joinPath(m_run.folder, "game_cheats.txt"), ignored);
}

void Session::watchGame(int64_t now, uintptr_t depth) {
    frmMain& game = m_run.game;
    const Mode mode = game.strMode;
    const bool inPlay = mode == Mode::Game || mode == Mode::PauseGame;
    // The game loop's own yield is the shallowest in play; the first second is left out,
    // where the game's set-up yields deeper and a game may end before its first pass.
    if (mode == Mode::Game && now - m_gameStart > 1000) m_gameDepth = std::max(m_gameDepth, depth);

    if (game.blnBonusRound && !m_inBonus) {
        ++m_figures.bonusRounds;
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
        for (int tool = 1; tool <= 4; ++tool)
            if (game.arrTools[tool] < m_tools[tool]) m_figures.toolUses += m_tools[tool] - game.arrTools[tool];
    }
    m_tools = game.arrTools;

    const bool paused = mode == Mode::PauseGame;
    if (paused && !m_wasPaused) ++m_figures.pauses;
    m_wasPaused = paused;
    // The answer that goes on is counted once the game has gone on.
    if (m_goOnSent && inPlay) {
        ++m_figures.exitQuestions;
        m_goOnSent = false;
    }

    if (game.lngLevel > m_level) m_figures.levelsBeaten += game.lngLevel - m_level;
    m_level = game.lngLevel;
    m_figures.highestLevel = std::max<int>(m_figures.highestLevel, game.lngLevel);

    if (m_windfallAt != 0 && now - m_gameStart >= m_windfallAt && mode == Mode::Game) {
        // Far more points than random play earns, so that the codes file gets written.
        game.addScore(2000000);
        m_windfallAt = 0;
        ++m_figures.windfalls;
    }

    if (inPlay && now >= m_nextPlayCheck) {
        m_nextPlayCheck = now + kPlayCheckEveryMs;
        ++m_figures.stateChecks;
        Problems problems;
        m_checker.checkPlay(game, now, problems);
        failAll(problems, "in mode " + modeName(mode) + " at level " + std::to_string(game.lngLevel));
    }
}

void Session::gameFinished(int64_t now) {
    frmMain& game = m_run.game;
    m_playing = false;
    m_lastProgress = now;
    ++m_gamesFinished;
    if (m_enterSent) ++(m_capped ? m_figures.endedByCap : m_figures.endedByEscape);
    else ++m_figures.endedByHealth;
    if (m_figures.bonusRounds > m_atGameStart.bonusRounds) ++m_figures.gamesWithBonus;
    if (m_figures.toolUses > m_atGameStart.toolUses) ++m_figures.gamesWithTools;
    if (m_figures.pauses > m_atGameStart.pauses) ++m_figures.gamesPaused;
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
    // Only Enter ends the game from the exit question.
    const auto& log = game.arrLevelLog;
    const bool leftByEscape = std::any_of(log.begin() + 1, log.end(), [](const LevelLogEntry& entry) {
        return entry.strText.find("by pressing escape") != std::string::npos;
    });
    if (leftByEscape && !m_enterSent) problems.push_back("a key that goes on ended the game");
    m_checker.checkFiles(game, m_record, m_run.fake.clipboardText(), problems);
    failAll(problems, "after the game");
    m_nextTurn = now + between(0, 300);
}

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
