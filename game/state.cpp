// The game window's own life and the small operations on the state that every room uses.
#include "game/frmMain.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "scoreboard/brindleScore.h"

namespace {

// Stored times beyond any run (the far future of an unset timer) wait without a deadline.
constexpr int64_t kLatestDeadline = 1'000'000'000'000'000'000;

}  // namespace

frmMain::frmMain(plat::Platform& platform) : platform(platform) {
    // One generator for the whole run, seeded once from the clock; tests seed it again.
    const plat::DateTime now = platform.currentDateTime();
    // Counted in unsigned arithmetic: the seconds of any real date overflow 32 bits, and
    // only their low bits matter to the seed.
    const uint32_t day = (static_cast<uint32_t>(now.year) * 12 + now.month) * 31 + now.day;
    const uint32_t seconds = day * 86400u + static_cast<uint32_t>(now.hour * 3600 + now.minute * 60 + now.second);
    seedRandom(seconds * 1000u + static_cast<uint32_t>(platform.nowMs()));
    // The window's key and joystick events come here.
    platform.setEventSink(this);
}

frmMain::~frmMain() { platform.setEventSink(nullptr); }

void frmMain::seedRandom(uint32_t seed) { rng.seed(seed); }

double frmMain::rnd() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }

int32_t frmMain::randomBetween(int32_t low, int32_t high) {
    return static_cast<int32_t>(rnd() * (static_cast<double>(high) - low + 1)) + low;
}

int64_t frmMain::tick(Clock clock) {
    blnActedOnTime = true;
    const int64_t machine = platform.nowMs();
    if (clock == Clock::Wall) return machine;
    return (lngClockStoppedAt < 0 ? machine : lngClockStoppedAt) - lngClockStoppedMs;
}

void frmMain::stopGameClock() {
    const int64_t now = tick(Clock::Wall);
    if (lngClockStoppedAt < 0) lngClockStoppedAt = now;
}

void frmMain::startGameClock() {
    if (lngClockStoppedAt < 0) return;
    lngClockStoppedMs += tick(Clock::Wall) - lngClockStoppedAt;
    lngClockStoppedAt = -1;
}

// While the game clock stands still none of its moments comes.
int64_t frmMain::machineTimeOf(int64_t at, Clock clock) const {
    if (clock == Clock::Wall) return std::min(at, kLatestDeadline);
    if (lngClockStoppedAt >= 0) return INT64_MAX;
    return std::min(at, kLatestDeadline - lngClockStoppedMs) + lngClockStoppedMs;
}

void frmMain::doEvents() {
    platform.doEvents();
    afterWindowEvents();
}

// What the window's handlers left to the game: nothing unwinds through the platform, so
// what may end the program, the level or the game is done here, after the yield.
void frmMain::afterWindowEvents() {
    if (std::exchange(blnCloseRequested, false)) throw ProgramExit{};
    while (intGoodItemsTyped > 0) {
        --intGoodItemsTyped;
        createItem(true);
    }
}

bool frmMain::timeReached(int64_t at, Clock clock) {
    const int64_t when = machineTimeOf(at, clock);
    if (platform.nowMs() >= when) {
        blnActedOnTime = true;
        return true;
    }
    lngNextDeadline = std::min(lngNextDeadline, when);
    return false;
}

bool frmMain::timePassed(int64_t at, Clock clock) {
    if (!stillBefore(at, clock)) {
        blnActedOnTime = true;
        return true;
    }
    return false;
}

bool frmMain::stillBefore(int64_t at, Clock clock) {
    const int64_t when = machineTimeOf(at, clock);
    if (platform.nowMs() > when) return false;
    if (when != INT64_MAX) lngNextDeadline = std::min(lngNextDeadline, when + 1);
    return true;
}

void frmMain::WaitingLoop::doEvents() {
    const bool wholePass = lngOwnYield == game.lngWaitingYields;
    const bool atOnce = !wholePass || game.blnActedOnTime;
    const int64_t deadline = atOnce ? game.platform.nowMs() : game.lngNextDeadline;
    game.lngNextDeadline = INT64_MAX;
    game.blnActedOnTime = false;
    lngOwnYield = ++game.lngWaitingYields;
    game.platform.doEventsUntil(deadline);
    game.afterWindowEvents();
}

int32_t frmMain::drawIn(difficulty::Range range) {
    return range.low == range.high ? range.low : randomBetween(range.low, range.high);
}

void frmMain::waitSeconds(double s) {
    const int64_t until = tick(Clock::Wall) + std::llround(s * 1000.0);
    WaitingLoop loop(*this);
    do loop.doEvents();
    while (!timePassed(until, Clock::Wall));
}

bool frmMain::isInsideField(int x, int y) const {
    return x >= -intFieldWidth / 2 && x <= intFieldWidth / 2 && y >= -intFieldHeight / 2 &&
           y <= intFieldHeight / 2;
}

void frmMain::addScore(int32_t n) {
    lngScore += n;
    const int32_t difficulty = std::clamp(lngDifficulty, 1, 3);
    if (lngScore > arrHighScores[1][1][difficulty] && !blnBeatHigh) {
        blnBeatHigh = true;
        playOnce(objBeatHighSound);
    }
}

void frmMain::subtractScore(int32_t n) {
    lngScore -= n;
    if (lngScore < 0) lngScore = 0;
}

namespace {
void appendLine(std::string& text, const std::string& line) {
    if (!text.empty()) text += "\r\n";
    text += line;
}
}  // namespace

void frmMain::addToLevelLog(const std::string& text) {
    appendLine(arrLevelLog[arrLevelLog[0].lngLevel].strText, text);
}

void frmMain::addToPreviousLevelLog(const std::string& text) {
    const int32_t previous = arrLevelLog[0].lngLevel - 1;
    if (previous >= 1) appendLine(arrLevelLog[previous].strText, text);
}

void frmMain::nextLevelLogEntry(int32_t level) {
    int32_t& index = arrLevelLog[0].lngLevel;
    if (index < 200) {
        ++index;
    } else {
        // A very long game keeps the latest 200 entries.
        for (int i = 1; i < 200; ++i) arrLevelLog[i] = std::move(arrLevelLog[i + 1]);
    }
    arrLevelLog[index].lngLevel = level;
    arrLevelLog[index].strText.clear();
}
