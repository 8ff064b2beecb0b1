// The soak's player: at every turn, what a player who hears the game presses next.
#include "soak_session.h"

#include <cstdlib>

namespace soak {
namespace {

const char* const kDifficultyPrompts[] = {"difficultyArrows", "dif1", "dif2", "dif3"};

const char* const kDirections[] = {"Right", "Left", "Up", "Down"};
const char* const kToolKeys[] = {"E", "C", "W", "S"};
const char* const kInfoKeys[] = {"H", "T", "LeftShift", "RightShift", "Enter", "NumpadEnter", "Numpad0", "I"};
const char* const kOtherPlayKeys[] = {"M", "1", "2", "3", "4", "5", "PageUp", "PageDown", "Tab", "LeftCtrl", "RightCtrl"};
const char* const kPauseKeys[] = {"T", "I", "H", "E", "LeftShift", "Enter", "PageUp", "PageDown", "Numpad0", "Up"};
const char* const kAnswerKeys[] = {"Space", "Tab", "Down", "Up", "Q", "Numpad5", "A"};  // go on with the game
const char* const kCutKeys[] = {"Down", "Up", "Home", "End", "Tab", "Space", "Enter", "A", "Y", "N", "Escape"};
const char* const kMenuNoise[] = {"Up", "Down", "Tab", "Y", "N", "Q", "7", "Numpad3", "F2"};
const char* const kSubmenuKeys[] = {"Up", "Down", "Home", "End", "Tab", "Enter", "Space", "Y", "N", "Escape"};

std::string keyNameFor(char c) {
    if (c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c - 'a' + 'A'));
    return std::string(1, c);
}

}  // namespace

// The nearest coin, as the player hears it: the direction to walk and how long to hold it.
std::string Session::directionToNearestCoin(int64_t& holdMs) {
    const frmMain& game = m_run.game;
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
    frmMain& game = m_run.game;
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
    const double r = uniform();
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
        m_run.fake.at(now + 1, [this] { m_run.fake.setFocus(false); });
        m_run.fake.at(now + 1 + away, [this] { m_run.fake.setFocus(true); });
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
    const double r = uniform();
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
            m_goOnSent = true;
        }
        m_nextTurn = now + between(100, 400);
        return;
    }
    // Any other announcement: a key may cut it short.
    if (chance(0.3)) tapOneOf(now + 1, kCutKeys, 20, 100);
    m_nextTurn = now + between(50, 600);
}

void Session::menuTurn(int64_t now) {
    if (!m_run.fake.scriptDone()) return;   // keys still on their way
    if (m_playing) return;              // game over's own dialogue; the main menu follows
    const std::string prompt = lastPrompt();
    m_nextTurn = now + between(20, 200);

    if (m_plan.empty()) {
        if (inMainMenu()) {
            planMainMenu();
        } else if (contains(kDifficultyPrompts, prompt)) {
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
            const std::string code = m_run.game.arrCheats[index].strCode;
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

// Types a code as a fast typist does.
void Session::typeCode(int index, int64_t now) {
    const std::string code = m_run.game.arrCheats[index].strCode;
    int64_t at = now + 1;
    for (size_t i = 0; i < code.size(); ++i) {
        tap(at, keyNameFor(code[i]), between(15, 40));
        at += between(25, 90);
    }
    watchCode(index, at + 5);
    m_nextTurn = at + between(50, 300);
}

void Session::watchCode(int index, int64_t dueMs) {
    const frmMain& game = m_run.game;
    m_code.index = index;
    m_code.dueMs = dueMs;
    m_code.usedBefore = game.lngCheatsUsed;
    m_code.activeBefore = game.arrCheats[index].blnActive;
}

}  // namespace soak
