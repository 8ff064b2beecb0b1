// The fake machine: virtual clock, scripted input, logged sounds, in-memory services.
#include "platform/fake/fake_platform.h"

#include "platform/keycodes.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace plat::fake {

// State that outlives the platform for as long as a buffer holds it: the clock the
// buffers measure against, the sound log and the registry of live buffers.
struct FakeShared {
    // The virtual clock in milliseconds. Only doEvents, doEventsUntil and advance move it, and
    // every buffer measures its elapsed play against it.
    int64_t now = 0;
    // Oldest event first. record drops events from the front once logLimit is reached.
    std::deque<SoundEvent> log;
    bool logging = true;
    // When false, events marked repeat (a call that changed nothing) are not recorded.
    bool loggingRepeats = true;
    size_t logLimit = FakePlatform::kDefaultLogLimit;
    // Events discarded because of the limit. Added to log.size(), it gives the number of events
    // ever recorded since the last clearLog, which messageBox stores.
    size_t dropped = 0;
    // Ids start at 1 and only grow, so an id in asked that is missing from live belongs to a
    // buffer that was destroyed.
    int nextId = 1;
    // Each FakeSoundBuffer adds itself here in its constructor and removes itself in its
    // destructor, so every pointer held here is to a live buffer.
    std::unordered_map<int, FakeSoundBuffer*> live;
    // Names for which createBuffer gives null. std::less<> lets a string_view be looked up without
    // first building a string.
    std::set<std::string, std::less<>> failingNames;
    std::set<std::string, std::less<>> failingDuplicates;
    float listenerX = 0, listenerY = 0, listenerZ = 0;
    // The one-shots played, or found playing, since the last waiting yield, each with the
    // end it had then.
    struct Asked {
        int id;
        int64_t endMs;
    };
    std::vector<Asked> asked;
    bool headphones = false;
    // Indexed by the numeric value of a SoundKind, and zero until setKindVolume sets it.
    std::array<int32_t, 3> kindVolumes{};

    // With logLimit 0 nothing is kept, but each event is counted as dropped. With a limit of 2 and
    // two events held, a third pushes out the oldest and dropped goes up by one.
    void record(SoundEvent event) {
        if (!logging || (event.repeat && !loggingRepeats)) return;
        if (logLimit == 0) {
            ++dropped;
            return;
        }
        while (log.size() >= logLimit) {
            log.pop_front();
            ++dropped;
        }
        log.push_back(std::move(event));
    }
};

namespace {

// Throws invalid_argument on a name keyByName does not know, which stops the script that used it.
uint8_t keyCodeOf(std::string_view keyName) {
    const auto key = keyByName(keyName);
    if (!key) throw std::invalid_argument("unknown key name: " + std::string(keyName));
    return key->dik;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
int64_t daysFromCivil(int64_t y, int m, int d) {
    // Counting years from March moves January and February into the year before, so a leap day
    // falls at the end of its year. Traced for 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe
    // 135080, result 0.
    y -= m <= 2;
    // For negative years this rounds toward minus infinity, so yoe stays within 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int& year, int& month, int& day) {
    // Inverse of daysFromCivil: day 0 comes back as 1970-01-01, and negative days are floored into
    // the earlier era in the same way.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March, so the values 10 and 11 are January and February, and the next
    // line moves them into the following year.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

}  // namespace

// ---------------------------------------------------------------- sound buffers

FakeSoundBuffer::FakeSoundBuffer(std::shared_ptr<FakeShared> shared,
                                 std::shared_ptr<const Samples> samples, int id)
    : m_shared(std::move(shared)), m_samples(std::move(samples)), m_id(id),
      m_frequency(m_samples->format.samplesPerSec) {
    // Registers under its id, so the platform can find it by id or by name. The destructor takes
    // the entry out again.
    m_shared->live.emplace(m_id, this);
}

FakeSoundBuffer::~FakeSoundBuffer() { m_shared->live.erase(m_id); }

// Bytes played since m_startMs at the current rate, kept as a fraction. At 22050 Hz with
// blockAlign 2, 100 ms gives 2205 frames, which is 4410 bytes.
double FakeSoundBuffer::elapsedBytes(int64_t atMs) const {
    const double frames = static_cast<double>(atMs - m_startMs) * m_frequency / 1000.0;
    return frames * m_samples->format.blockAlign;
}

// A one-shot that has played to its end stops and is back at the start, so that the
// next play sounds it whole.
void FakeSoundBuffer::settle() const {
    // settle is const yet changes play state, so these members must be mutable. A loop never ends
    // here.
    if (!m_playing || m_looping) return;
    // The play is finished once the bytes played reach what was left from the start position.
    if (elapsedBytes(m_shared->now) >= static_cast<double>(m_samples->length - m_startPosition)) {
        m_playing = false;
        m_startPosition = 0;
    }
}

// Found from the length left and then made exact with settle's own comparison.
int64_t FakeSoundBuffer::endMs() const {
    // For 4410 bytes left at 22050 Hz with blockAlign 2, bytesPerMs is 44.1 and the estimate is
    // 100 ms past the start. The two loops below then move it to the first millisecond at which
    // elapsedBytes reaches left, so endMs and settle cannot disagree through rounding.
    const double left = static_cast<double>(m_samples->length - m_startPosition);
    const double bytesPerMs = static_cast<double>(m_frequency) * m_samples->format.blockAlign / 1000.0;
    int64_t end = m_startMs + static_cast<int64_t>(std::ceil(left / bytesPerMs));
    while (end > m_startMs && elapsedBytes(end - 1) >= left) --end;
    while (elapsedBytes(end) < left) ++end;
    return end;
}

// Positions are rounded down to whole blocks. A loop wraps modulo the length, and a one-shot is
// capped at the length.
uint32_t FakeSoundBuffer::currentPosition() const {
    settle();
    if (!m_playing) return m_startPosition;
    const uint32_t block = std::max<uint32_t>(1, m_samples->format.blockAlign);
    // The cast drops the fraction and the division keeps whole blocks. With blockAlign 4 and
    // 4410.6 bytes elapsed, played is 4408.
    const uint64_t played = static_cast<uint64_t>(elapsedBytes(m_shared->now)) / block * block;
    uint64_t position = m_startPosition + played;
    if (m_looping && m_samples->length > 0) position %= m_samples->length;
    return static_cast<uint32_t>(std::min<uint64_t>(position, m_samples->length));
}

// The waiting yield wakes when a one-shot found playing has ended.
bool FakeSoundBuffer::isPlaying() const {
    // The call to watch gives isPlaying a side effect: a one-shot still playing is added to the
    // list the next waiting yield wakes on.
    settle();
    watch();
    return m_playing;
}

// A one-shot started may be waited on, in its slot, by a later pass.
void FakeSoundBuffer::play(bool looping) {
    settle();
    // Playing again in the same mode is logged as a repeat and keeps its timing. Switching between
    // loop and one-shot restarts the timing from where the buffer is.
    if (m_playing && m_looping == looping) {
        log(looping ? "loop" : "play", m_startPosition, true);
        watch();
        return;
    }
    // Read before m_startMs changes, because currentPosition measures from the old start.
    m_startPosition = currentPosition();
    m_startMs = m_shared->now;
    m_looping = looping;
    // An empty recording never plays, although the play is still logged.
    m_playing = m_samples->length > 0;
    // A loop asked to start at or beyond the end starts from 0 instead. A one-shot in that place
    // is stopped by the settle below.
    if (m_looping && m_startPosition >= m_samples->length) m_startPosition = 0;
    log(looping ? "loop" : "play", m_startPosition, false);
    // Settling again stops, straight away, a one-shot that has nothing left to play.
    settle();
    watch();
}

void FakeSoundBuffer::watch() const {
    // Only one-shots are watched, because a loop has no end for doEventsUntil to wake at.
    if (m_playing && !m_looping) m_shared->asked.push_back({m_id, endMs()});
}

// The position reached is kept, so a later play resumes there. Stopping a buffer that is already
// stopped is logged as a repeat.
void FakeSoundBuffer::stop() {
    m_startPosition = currentPosition();
    const bool again = !m_playing;
    m_playing = false;
    log("stop", m_startPosition, again);
}

void FakeSoundBuffer::setCurrentPosition(uint32_t byteOffset) {
    settle();
    // Offsets past the end are clamped to the length, but the log keeps the offset that was asked
    // for. Resetting m_startMs makes a playing buffer go on from the new position.
    const uint32_t position = std::min(byteOffset, m_samples->length);
    const bool again = !m_playing && m_startPosition == position;
    m_startPosition = position;
    m_startMs = m_shared->now;
    log("rewind", byteOffset, again);
    settle();
}

void FakeSoundBuffer::setVolume(int32_t hundredthsDb) {
    // Clamped to -10000..0. The log keeps the value asked for, while repeat compares the clamped
    // value, so calling with -20000 twice logs the second call as a repeat.
    const int32_t volume = std::clamp(hundredthsDb, -10000, 0);
    const bool again = volume == m_volume;
    m_volume = volume;
    log("volume", hundredthsDb, again);
}

void FakeSoundBuffer::setPan(int32_t pan) {
    // Works like setVolume, over the range -10000..10000.
    const int32_t clamped = std::clamp(pan, -10000, 10000);
    const bool again = clamped == m_pan;
    m_pan = clamped;
    log("pan", pan, again);
}

// A new rate applies from now on: the position reached so far is kept. 0 restores
// the recording's own rate.
void FakeSoundBuffer::setFrequency(uint32_t hz) {
    const uint32_t frequency = hz == 0 ? m_samples->format.samplesPerSec : hz;
    const bool again = frequency == m_frequency;
    // The position is fixed at the old rate before the rate changes, so time already played is not
    // counted again at the new rate.
    if (!again) {
        m_startPosition = currentPosition();
        m_startMs = m_shared->now;
        m_frequency = frequency;
    }
    log("frequency", hz, again);
}

void FakeSoundBuffer::setPosition(float x, float y, float z) {
    // Exact float comparison: only coordinates exactly equal to the current ones count as a
    // repeat.
    const bool again = x == m_x && y == m_y && z == m_z;
    m_x = x;
    m_y = y;
    m_z = z;
    log("position", 0, again, x, y, z);
}

void FakeSoundBuffer::setMinDistance(float distance) {
    const bool again = distance == m_minDistance;
    m_minDistance = distance;
    log("minDistance", 0, again, distance);
}

void FakeSoundBuffer::log(std::string_view op, int64_t value, bool repeat, double x, double y, double z) {
    // Checked here as well as in record, so that duplicate can silence the settings it copies by
    // turning logging off.
    if (!m_shared->logging) return;
    m_shared->record({m_shared->now, m_samples->name, std::string(op), m_id, x, y, z, value, repeat});
}

// ---------------------------------------------------------------- sound device

class FakePlatform::FakeSoundDevice : public SoundDevice {
public:
    explicit FakeSoundDevice(std::shared_ptr<FakeShared> shared) : m_shared(std::move(shared)) {}

    SoundRef createBuffer(const WaveData& wave, BufferKind kind, std::string_view name) override {
        // A failing name gives null before an id is taken, so failed creations leave no gaps in
        // the ids.
        if (m_shared->failingNames.count(name)) return nullptr;
        const WaveFormat& f = wave.format;
        // Positional sources must be mono, as on the real device; a rate or block of 0
        // is no playable format.
        if (f.blockAlign == 0 || f.samplesPerSec == 0) return nullptr;
        if (kind == BufferKind::Positional && f.channels != 1) return nullptr;
        auto samples = std::make_shared<FakeSoundBuffer::Samples>();
        samples->name = name;
        samples->format = f;
        samples->length = wave.length;
        samples->kind = kind;
        const int id = m_shared->nextId++;
        auto buffer = std::make_shared<FakeSoundBuffer>(m_shared, std::move(samples), id);
        // The value of a create event is the recording's length in bytes.
        m_shared->record({m_shared->now, buffer->name(), "create", id, 0, 0, 0, wave.length});
        return buffer;
    }

    // Like the original device, a duplicate starts with its source's settings, stopped
    // at the start.
    SoundRef duplicate(const SoundBuffer& source) override {
        // Only this fake's own buffers can be duplicated. Any other SoundBuffer, or a name set to
        // fail, gives null.
        const auto* original = dynamic_cast<const FakeSoundBuffer*>(&source);
        if (!original || m_shared->failingDuplicates.count(original->name())) return nullptr;
        const int id = m_shared->nextId++;
        auto copy = std::make_shared<FakeSoundBuffer>(m_shared, original->samples(), id);
        // Logging is turned off while the settings are copied, so only the duplicate event
        // appears. Afterwards it is restored to its previous value, not simply to true.
        const bool logging = m_shared->logging;
        m_shared->logging = false;
        copy->setFrequency(original->frequency());
        copy->setVolume(original->volume());
        copy->setPan(original->pan());
        copy->setPosition(original->x(), original->y(), original->z());
        copy->setMinDistance(original->minDistance());
        copy->setSoundKind(original->soundKind());
        m_shared->logging = logging;
        // The value of a duplicate event is the source's id.
        m_shared->record({m_shared->now, copy->name(), "duplicate", id, 0, 0, 0, original->id()});
        return copy;
    }

    void setListenerPosition(float x, float y, float z) override {
        const bool again = x == m_shared->listenerX && y == m_shared->listenerY && z == m_shared->listenerZ;
        m_shared->listenerX = x;
        m_shared->listenerY = y;
        m_shared->listenerZ = z;
        // Logged under the name "listener" with id 0, and marked repeat when the position did not
        // change.
        m_shared->record({m_shared->now, "listener", "listener", 0, x, y, z, 0, again});
    }

    void setKindVolume(SoundKind kind, int32_t hundredthsDb) override {
        m_shared->kindVolumes[static_cast<size_t>(kind)] = hundredthsDb;
    }

    // Always reports success. The mode is kept for headphoneMode to read.
    bool setHeadphoneMode(bool on) override {
        m_shared->headphones = on;
        return true;
    }

private:
    std::shared_ptr<FakeShared> m_shared;
};

// ---------------------------------------------------------------- keyboard and joystick

class FakePlatform::FakeKeyboard : public Keyboard {
public:
    explicit FakeKeyboard(FakePlatform& platform) : m_p(platform) {}

    // Fails while the window lacks focus. setFocus(false) also drops an acquisition already held.
    InputResult acquire() override {
        if (!m_p.m_focused) return InputResult::NotAcquired;
        m_p.m_keyboardAcquired = true;
        return InputResult::Ok;
    }
    void unacquire() override { m_p.m_keyboardAcquired = false; }

    // A key held now, or pressed since the last read, reads as down.
    InputResult readState(std::array<uint8_t, 256>& state) override {
        // A lost keyboard is reported once. After that it reads as not acquired until the game
        // acquires it again.
        if (m_p.m_keyboardLost) {
            m_p.m_keyboardLost = false;
            m_p.m_keyboardAcquired = false;
            return InputResult::InputLost;
        }
        if (!m_p.m_focused || !m_p.m_keyboardAcquired) return InputResult::NotAcquired;
        // Eight keys at a time (each flag is a byte of 0 or 1, and 1 << 7 is "down"): the
        // state is read on every pass, and long test runs read it millions of times.
        for (size_t i = 0; i < state.size(); i += 8) {
            uint64_t held, tapped;
            std::memcpy(&held, &m_p.m_keyHeld[i], 8);
            std::memcpy(&tapped, &m_p.m_keyTapped[i], 8);
            // Each flag is a byte of 0 or 1, so shifting left by 7 turns it into 0x80 within the
            // same byte and no bit crosses into the next byte.
            const uint64_t down = (held | tapped) << 7;
            std::memcpy(&state[i], &down, 8);
        }
        // Taps are cleared after each read, so a key pressed and released between two reads shows
        // as down exactly once.
        m_p.m_keyTapped.fill(false);
        return InputResult::Ok;
    }

    // The layout maps a key's place to the virtual key marked there, which markKey can change.
    int virtualKeyAt(uint8_t dik) override { return m_p.m_layout[dik]; }

private:
    FakePlatform& m_p;
};

class FakePlatform::FakeJoystick : public Joystick {
public:
    explicit FakeJoystick(FakePlatform& platform) : m_p(platform) {}
    // The settings belong to the platform and outlive this object, so destroying the joystick
    // marks it as no longer acquired.
    ~FakeJoystick() override { m_p.m_joySettings.acquired = false; }

    void setDeadZone(JoyAxis axis, int32_t value) override {
        (axis == JoyAxis::X ? settings().deadZoneX : settings().deadZoneY) = value;
    }
    void setSaturation(JoyAxis axis, int32_t value) override {
        (axis == JoyAxis::X ? settings().saturationX : settings().saturationY) = value;
    }
    InputResult setRange(int32_t minimum, int32_t maximum) override {
        // While failJoystick is set, every call here that returns a result gives the chosen
        // failure.
        if (m_p.m_joystickFails) return m_p.m_joystickFailure;
        settings().rangeMin = minimum;
        settings().rangeMax = maximum;
        return InputResult::Ok;
    }
    InputResult acquire() override {
        if (m_p.m_joystickFails) return m_p.m_joystickFailure;
        settings().acquired = true;
        return InputResult::Ok;
    }
    void unacquire() override { settings().acquired = false; }
    InputResult poll() override {
        if (m_p.m_joystickFails) return m_p.m_joystickFailure;
        if (!settings().acquired) return InputResult::NotAcquired;
        // Successful polls are counted, so a test can check how often the game polled.
        ++settings().polls;
        return InputResult::Ok;
    }
    InputResult readState(JoyState& state) override {
        if (m_p.m_joystickFails) return m_p.m_joystickFailure;
        if (!settings().acquired) return InputResult::NotAcquired;
        // The state last delivered by a joystickAt item that was due.
        state = m_p.m_joyState;
        return InputResult::Ok;
    }

private:
    JoystickSettings& settings() { return m_p.m_joySettings; }
    FakePlatform& m_p;
};

// ---------------------------------------------------------------- the platform

FakePlatform::FakePlatform(std::string programFolder)
    : m_shared(std::make_shared<FakeShared>()),
      m_sound(std::make_unique<FakeSoundDevice>(m_shared)),
      m_keyboard(std::make_unique<FakeKeyboard>(*this)),
      m_programFolder(std::move(programFolder)),
      m_systemFolder(makeTemporaryFolder("cbfake-system-")) {
    // Each place starts with its own virtual key from the key table. markKey can then replace
    // single places.
    for (const KeyInfo& key : keyTable()) m_layout[key.dik] = key.vk;
}

// The marked name is checked before the place name, and either one throws invalid_argument when
// unknown.
void FakePlatform::markKey(std::string_view place, std::string_view marked) {
    const auto key = keyByName(marked);
    if (!key) throw std::invalid_argument("unknown key name: " + std::string(marked));
    m_layout[keyCodeOf(place)] = key->vk;
}

FakePlatform::~FakePlatform() {
    // Spoken buffers may outlive the machine; their voice no longer reads its clock.
    loseVoice();
    // Errors while removing the temporary system folder are ignored, so the destructor does not
    // throw.
    std::error_code ignored;
    std::filesystem::remove_all(m_systemFolder, ignored);
}

bool FakePlatform::openWindow(std::string_view caption) {
    if (m_windowFails) return false;
    m_windowOpen = true;
    m_caption = caption;
    return true;
}

void FakePlatform::closeWindow() { m_windowOpen = false; }

void FakePlatform::doEvents() {
    // A plain yield: the clock moves one step, script items due by then are delivered, and an end
    // condition may throw EndOfRun.
    ++m_yields;
    m_shared->now += m_stepMs;
    deliverDue();
    checkEnd();
}

void FakePlatform::doEventsUntil(int64_t deadline) {
    ++m_yields;
    // With m_sleepUntilDue set, the clock jumps to the next moment anything can happen. Otherwise
    // it moves one step, as doEvents does.
    m_shared->now = m_sleepUntilDue ? nextWake(deadline) : m_shared->now + m_stepMs;
    // Cleared after nextWake has used it, so only sounds seen during the coming pass count toward
    // the next wait.
    m_shared->asked.clear();
    m_deliveredSinceWait = false;
    deliverDue();
    checkEnd();
}

// As the real yield: one step when something may be due now, else the earliest moment
// anything can happen.
int64_t FakePlatform::nextWake(int64_t deadline) const {
    const int64_t step = m_shared->now + m_stepMs;
    // A delivery since the last wait may have changed what the game will do, so the clock moves
    // only one step.
    if (m_deliveredSinceWait) return step;
    // With now at 1000, a 10 ms step, a deadline of 1500 and a one-shot ending at 1200, the clock
    // jumps to 1200. A deadline of 1005 still gives 1010, because the clock always moves at least
    // one step.
    int64_t wake = std::min({deadline, askedSoundsEnd(), m_endAt, m_timeLimit});
    if (!m_script.empty()) wake = std::min(wake, m_script.begin()->first);
    return std::max(wake, step);
}

// The earliest end of the one-shots found playing since the last waiting yield: the end
// they have now if they still play, else the one they had then (one that ran out since,
// during a plain yield inside the pass, is due at once: the game has not seen it end).
int64_t FakePlatform::askedSoundsEnd() const {
    int64_t end = std::numeric_limits<int64_t>::max();
    for (const FakeShared::Asked& asked : m_shared->asked) {
        const auto found = m_shared->live.find(asked.id);
        // A buffer destroyed since it was watched no longer shortens the wait.
        if (found == m_shared->live.end()) continue;
        const FakeSoundBuffer& buffer = *found->second;
        const bool oneShotPlaying = buffer.isPlayingNow() && !buffer.isLooping();
        end = std::min(end, oneShotPlaying ? buffer.endMs() : asked.endMs);
    }
    return end;
}

void FakePlatform::deliverDue() {
    // Items come in time order. Each is taken out before it runs, so an action that schedules more
    // items at or before now has them delivered in this same loop.
    while (!m_script.empty() && m_script.begin()->first <= m_shared->now) {
        m_deliveredSinceWait = true;
        auto node = m_script.extract(m_script.begin());
        deliver(node.mapped());
    }
}

// Every end condition fires once, so that the shutdown after a finished run may
// yield again without ending it a second time.
void FakePlatform::checkEnd() {
    const int64_t now = m_shared->now;
    // m_endAt is moved to the maximum before the throw, so a later yield during shutdown does not
    // end the run again.
    if (now >= m_endAt) {
        m_endAt = std::numeric_limits<int64_t>::max();
        throw EndOfRun{now, false};
    }
    for (auto it = m_endConditions.begin(); it != m_endConditions.end(); ++it) {
        // The condition that holds is erased before the throw, so it cannot end the run a second
        // time.
        if ((*it)()) {
            m_endConditions.erase(it);
            throw EndOfRun{now, false};
        }
    }
    // Thrown with true, which tells reaching the time limit apart from a planned end.
    if (!m_timeLimitReached && now >= m_timeLimit) {
        m_timeLimitReached = true;
        throw EndOfRun{now, true};
    }
}

int64_t FakePlatform::nowMs() { return m_shared->now; }

// Moves the clock without delivering script items or checking the end conditions. Both catch up at
// the next yield.
void FakePlatform::advance(int64_t ms) { m_shared->now += ms; }

void FakePlatform::runFor(int64_t ms) {
    // A step of zero or less would never reach the end time.
    if (m_stepMs <= 0) throw std::logic_error("runFor needs a clock that moves");
    const int64_t until = m_shared->now + ms;
    while (m_shared->now < until) doEvents();
}

void FakePlatform::setDateTime(const DateTime& when) {
    m_dateBase = when;
    m_dateBaseMs = m_shared->now;
}

DateTime FakePlatform::currentDateTime() {
    // The set date in seconds since 1970, plus the whole seconds elapsed on the virtual clock,
    // rounded toward minus infinity: -1 ms counts as -1 s and 1999 ms as 1 s.
    const int64_t base = daysFromCivil(m_dateBase.year, m_dateBase.month, m_dateBase.day) * 86400 +
                         m_dateBase.hour * 3600 + m_dateBase.minute * 60 + m_dateBase.second;
    int64_t elapsed = m_shared->now - m_dateBaseMs;
    elapsed = elapsed >= 0 ? elapsed / 1000 : -((-elapsed + 999) / 1000);
    const int64_t total = base + elapsed;
    int64_t days = total / 86400;
    int64_t seconds = total % 86400;
    // total % 86400 keeps the sign of total, so a moment before 1970 is moved into the previous
    // day. A total of -1 becomes day -1 at 23:59:59, which is 1969-12-31.
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    DateTime result;
    civilFromDays(days, result.year, result.month, result.day);
    result.hour = static_cast<int>(seconds / 3600);
    result.minute = static_cast<int>(seconds / 60 % 60);
    result.second = static_cast<int>(seconds % 60);
    return result;
}

// Gives null while m_soundFails is set.
SoundDevice* FakePlatform::sound() { return m_soundFails ? nullptr : m_sound.get(); }

void FakePlatform::playFatalSound(const std::string& path) {
    // Logged as a fatal event with id 0, under the file's stem, with neither folder nor extension.
    const std::string name = std::filesystem::path(path).stem().string();
    m_shared->record({m_shared->now, name, "fatal", 0, 0, 0, 0, 0});
}

Keyboard* FakePlatform::keyboard() { return m_keyboard.get(); }

std::unique_ptr<Joystick> FakePlatform::openJoystick(int index) {
    // Only index 0 exists, and only while a joystick is attached. Each call makes a new
    // FakeJoystick over the same shared settings.
    if (!m_joystickAttached || index != 0) return nullptr;
    return std::make_unique<FakeJoystick>(*this);
}

MessageResult FakePlatform::messageBox(std::string_view text, std::string_view title,
                                       MessageIcon icon, MessageButtons buttons) {
    // Each box is recorded with the time and the number of sound events recorded so far, so a test
    // can tell which sounds came before it.
    m_messages.push_back({std::string(text), std::string(title), icon, buttons, m_shared->now,
                          m_shared->dropped + m_shared->log.size()});
    MessageResult answer = m_answer;
    // Queued answers are used first, one per box, and after them the fixed answer. An Ok box also
    // uses up a queued answer.
    if (!m_nextAnswers.empty()) {
        answer = m_nextAnswers.front();
        m_nextAnswers.pop_front();
    }
    if (buttons == MessageButtons::Ok) return MessageResult::Ok;
    // A Yes/No box whose answer is Ok is answered Yes.
    return answer == MessageResult::Ok ? MessageResult::Yes : answer;
}

std::string FakePlatform::getSetting(std::string_view app, std::string_view section,
                                     std::string_view key, std::string_view fallback) {
    return setting(app, section, key).value_or(std::string(fallback));
}

void FakePlatform::saveSetting(std::string_view app, std::string_view section,
                               std::string_view key, std::string_view value) {
    // Saving a value under an existing key overwrites it.
    m_settings[SettingKey(app, section, key)] = value;
}

void FakePlatform::deleteSetting(std::string_view app, std::string_view section,
                                 std::string_view key) {
    m_settings.erase(SettingKey(app, section, key));
}

std::vector<std::pair<std::string, std::string>> FakePlatform::getSettingSection(std::string_view app,
                                                                                 std::string_view section) {
    std::vector<std::pair<std::string, std::string>> entries;
    // Scans every saved setting for those under app and section, returning each one's key and
    // value.
    for (const auto& [key, value] : m_settings)
        if (std::get<0>(key) == app && std::get<1>(key) == section) entries.emplace_back(std::get<2>(key), value);
    return entries;
}

std::optional<std::string> FakePlatform::setting(std::string_view app, std::string_view section,
                                                 std::string_view key) const {
    const auto it = m_settings.find(SettingKey(app, section, key));
    if (it == m_settings.end()) return std::nullopt;
    return it->second;
}

void FakePlatform::seedSetting(std::string_view app, std::string_view section,
                               std::string_view key, std::string_view value) {
    saveSetting(app, section, key, value);
}

HttpResponse FakePlatform::httpGet(const std::string& url, HttpTimeouts timeouts) {
    m_httpRequests.push_back({m_shared->now, url, timeouts});
    // The request is recorded first. With no handler set, every request fails with the error
    // "connection refused".
    if (m_httpHandler) return m_httpHandler(url);
    HttpResponse refused;
    refused.error = "connection refused";
    return refused;
}

void FakePlatform::setHttpHandler(std::function<HttpResponse(const std::string&)> handler) {
    m_httpHandler = std::move(handler);
}

// ---------------------------------------------------------------- the script

void FakePlatform::schedule(int64_t atMs, ScriptItem item) {
    m_script.emplace(atMs, std::move(item));
}

void FakePlatform::keyDown(int64_t atMs, std::string_view keyName) {
    ScriptItem item;
    item.kind = ScriptItem::Kind::KeyDown;
    item.dik = keyCodeOf(keyName);
    schedule(atMs, std::move(item));
}

void FakePlatform::keyUp(int64_t atMs, std::string_view keyName) {
    ScriptItem item;
    item.kind = ScriptItem::Kind::KeyUp;
    item.dik = keyCodeOf(keyName);
    schedule(atMs, std::move(item));
}

void FakePlatform::tapKey(int64_t atMs, std::string_view keyName, int64_t holdMs) {
    keyDown(atMs, keyName);
    // holdMs counts from atMs: tapKey(100, name, 50) presses the key at 100 and releases it at
    // 150.
    keyUp(atMs + holdMs, keyName);
}

void FakePlatform::at(int64_t atMs, std::function<void()> action) {
    ScriptItem item;
    item.kind = ScriptItem::Kind::Action;
    item.action = std::move(action);
    schedule(atMs, std::move(item));
}

void FakePlatform::joystickAt(int64_t atMs, JoyState state) {
    ScriptItem item;
    item.kind = ScriptItem::Kind::Joystick;
    item.joy = state;
    schedule(atMs, std::move(item));
}

void FakePlatform::endRunWhen(std::function<bool()> condition) {
    m_endConditions.push_back(std::move(condition));
}

void FakePlatform::deliver(ScriptItem& item) {
    switch (item.kind) {
    case ScriptItem::Kind::KeyDown: pressKey(item.dik, true); break;
    case ScriptItem::Kind::KeyUp: pressKey(item.dik, false); break;
    case ScriptItem::Kind::Joystick:
        m_joyState = item.joy;
        // Only an acquired controller signals its changes.
        if (m_joystickAttached && m_joySettings.acquired && m_sink) m_sink->onJoystickChanged();
        break;
    case ScriptItem::Kind::Action: item.action(); break;
    }
}

// Keys reach neither the table nor the window while the window lacks focus. The table
// follows the key's place, the window's events the layout's key there.
void FakePlatform::pressKey(uint8_t dik, bool down) {
    if (!m_focused) return;
    const uint8_t vk = m_layout[dik];
    if (down) {
        m_keyHeld[dik] = true;
        m_keyTapped[dik] = true;
        // The key is marked held before the modifiers are read, so pressing Shift reports the
        // Shift flag, and releasing it does not.
        if (m_sink) m_sink->onKeyDown(vk, shiftMask());
    } else {
        // A release of a key that is not held is ignored, so no onKeyUp arrives without its
        // onKeyDown.
        if (!m_keyHeld[dik]) return;
        m_keyHeld[dik] = false;
        if (m_sink) m_sink->onKeyUp(vk, shiftMask());
    }
}

int FakePlatform::shiftMask() const {
    int mask = 0;
    // The left and right keys of each modifier count the same.
    if (m_keyHeld[DIK_LSHIFT] || m_keyHeld[DIK_RSHIFT]) mask |= ShiftKey;
    if (m_keyHeld[DIK_LCONTROL] || m_keyHeld[DIK_RCONTROL]) mask |= CtrlKey;
    if (m_keyHeld[DIK_LMENU] || m_keyHeld[DIK_RMENU]) mask |= AltKey;
    return mask;
}

// Losing focus lets go of every key and of the keyboard; the game acquires it again.
void FakePlatform::setFocus(bool focused) {
    m_focused = focused;
    if (!focused) {
        m_keyHeld.fill(false);
        m_keyTapped.fill(false);
        m_keyboardAcquired = false;
    }
}

// The next keyboard read reports InputLost, once.
void FakePlatform::loseKeyboard() { m_keyboardLost = true; }

bool FakePlatform::keyIsDown(std::string_view keyName) const {
    return m_keyHeld[keyCodeOf(keyName)];
}

// While fail is set, every joystick call that can fail returns how.
void FakePlatform::failJoystick(bool fail, InputResult how) {
    m_joystickFails = fail;
    m_joystickFailure = how;
}

// ---------------------------------------------------------------- the sound log

void FakePlatform::failBufferFor(std::string_view name) { m_shared->failingNames.emplace(name); }
// Names whose duplicates come back null, while the source buffer itself still works.
void FakePlatform::failDuplicatesOf(std::string_view name) { m_shared->failingDuplicates.emplace(name); }

const std::deque<SoundEvent>& FakePlatform::log() const { return m_shared->log; }

// Counts only the events still in the log; events dropped by the limit are not seen.
size_t FakePlatform::count(std::string_view name, std::string_view op) const {
    return static_cast<size_t>(std::count_if(
        m_shared->log.begin(), m_shared->log.end(),
        [&](const SoundEvent& e) { return e.op == op && e.name == name; }));
}

std::vector<SoundEvent> FakePlatform::events(std::string_view name, std::string_view op) const {
    std::vector<SoundEvent> found;
    for (const SoundEvent& e : m_shared->log)
        if (e.op == op && e.name == name) found.push_back(e);
    return found;
}

std::optional<SoundEvent> FakePlatform::lastEvent(std::string_view name,
                                                  std::string_view op) const {
    // Searches from the newest event back.
    for (auto it = m_shared->log.rbegin(); it != m_shared->log.rend(); ++it)
        if (it->op == op && it->name == name) return *it;
    return std::nullopt;
}

void FakePlatform::clearLog() {
    // Resetting dropped as well makes the event counts stored with later message boxes start again
    // from zero.
    m_shared->log.clear();
    m_shared->dropped = 0;
}

bool FakePlatform::playingNow(std::string_view name) const {
    for (const auto& [id, buffer] : m_shared->live)
        if (buffer->name() == name && buffer->isPlaying()) return true;
    return false;
}

std::vector<FakeSoundBuffer*> FakePlatform::liveBuffers(std::string_view name) const {
    std::vector<FakeSoundBuffer*> found;
    for (const auto& [id, buffer] : m_shared->live)
        if (buffer->name() == name) found.push_back(buffer);
    // Sorted by id, which is creation order because ids only grow.
    std::sort(found.begin(), found.end(),
              [](const FakeSoundBuffer* a, const FakeSoundBuffer* b) { return a->id() < b->id(); });
    return found;
}

void FakePlatform::setLogging(bool on) { m_shared->logging = on; }
void FakePlatform::setLoggingRepeats(bool on) { m_shared->loggingRepeats = on; }

// Lowering the limit drops the oldest events at once and counts them as dropped. Raising it keeps
// what is already there.
void FakePlatform::setLogLimit(size_t events) {
    m_shared->logLimit = events;
    while (m_shared->log.size() > events) {
        m_shared->log.pop_front();
        ++m_shared->dropped;
    }
}

size_t FakePlatform::droppedEvents() const { return m_shared->dropped; }

std::tuple<float, float, float> FakePlatform::listenerPosition() const {
    return {m_shared->listenerX, m_shared->listenerY, m_shared->listenerZ};
}

bool FakePlatform::headphoneMode() const { return m_shared->headphones; }
// Zero for a kind never set.
int32_t FakePlatform::kindVolume(SoundKind kind) const { return m_shared->kindVolumes[static_cast<size_t>(kind)]; }

}  // namespace plat::fake
