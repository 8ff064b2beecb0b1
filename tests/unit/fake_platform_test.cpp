// The fake backend keeps time, plays, scripts keys and ends runs as the scenario tests rely on.
#include "audio/wavefile.h"
#include "support/fake_folder.h"
#include "platform/fake/fake_platform.h"
#include "platform/keycodes.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace plat;
using plat::fake::EndOfRun;
using plat::fake::FakePlatform;

namespace {

// One second of mono 16-bit samples at 22050 Hz.
WaveData oneSecond() {
    // 44100 bytes are 22050 two-byte mono samples, one second at 22050 Hz; length counts bytes.
    WaveData wave;
    wave.format = WaveFormat{1, 1, 22050, 44100, 2, 16, 0};
    wave.length = 44100;
    wave.bytes.assign(wave.length, 0);
    return wave;
}

// Pumps events, each of which moves the virtual clock on, until it reads ms or later.
void runUntil(FakePlatform& p, int64_t ms) {
    while (p.nowMs() < ms) p.doEvents();
}

// An event sink that records key events as (direction, key, shift mask) and counts joystick
// changes.
struct KeyLog : WindowEvents {
    std::vector<std::tuple<char, int, int>> keys;  // 'd' or 'u', virtual key, shift mask
    int joystickChanges = 0;
    void onKeyDown(int vk, int shift) override { keys.emplace_back('d', vk, shift); }
    void onKeyUp(int vk, int shift) override { keys.emplace_back('u', vk, shift); }
    void onJoystickChanged() override { ++joystickChanges; }
};

}  // namespace

TEST(FakePlatform, OneShotPlaysForItsLengthAtTheCurrentRate) {
    FakePlatform p("/nonexistent");
    EXPECT_EQ(p.nowMs(), 0);
    auto sound = p.sound()->createBuffer(oneSecond(), BufferKind::Plain, "coin");
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->frequency(), 22050u);

    sound->play(false);
    // The one-second buffer still plays at 999 ms and has stopped after one more step.
    runUntil(p, 999);
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_TRUE(p.playingNow("coin"));
    p.doEvents();
    EXPECT_FALSE(sound->isPlaying());

    // Double the rate: half the time. Stop keeps the place, play goes on from it.
    sound->setCurrentPosition(0);
    sound->setFrequency(44100);
    sound->play(false);
    runUntil(p, 1250);
    sound->stop();
    runUntil(p, 5000);
    EXPECT_FALSE(sound->isPlaying());
    sound->play(false);
    runUntil(p, 5249);
    EXPECT_TRUE(sound->isPlaying());
    p.doEvents();
    EXPECT_FALSE(sound->isPlaying());

    // Three plays in all: the first run, the restart from zero, and the resume at 5000.
    EXPECT_EQ(p.count("coin", "play"), 3u);
    EXPECT_EQ(p.count("coin", "stop"), 1u);
    ASSERT_TRUE(p.lastEvent("coin", "frequency"));
    EXPECT_EQ(p.lastEvent("coin", "frequency")->value, 44100);
    EXPECT_EQ(p.lastEvent("coin", "play")->timeMs, 5000);
}

TEST(FakePlatform, LoopsUntilStoppedAndDuplicatesKeepTheirOwnState) {
    FakePlatform p("/nonexistent");
    auto loop = p.sound()->createBuffer(oneSecond(), BufferKind::Positional, "hazardLoop");
    auto copy = p.sound()->duplicate(*loop);
    // The looping original still plays after a minute; the duplicate, positioned but never played,
    // does not.
    loop->play(true);
    copy->setPosition(3, -2, 0);
    runUntil(p, 60000);
    EXPECT_TRUE(loop->isPlaying());
    EXPECT_FALSE(copy->isPlaying());
    loop->stop();
    EXPECT_FALSE(p.playingNow("hazardLoop"));

    const auto placed = p.events("hazardLoop", "position");
    ASSERT_EQ(placed.size(), 1u);
    // The position event belongs to the duplicate, the second live buffer under the name, so
    // placing the copy leaves the original unplaced.
    EXPECT_EQ(placed[0].bufferId, p.liveBuffers("hazardLoop").at(1)->id());
    EXPECT_DOUBLE_EQ(placed[0].x, 3);
    EXPECT_DOUBLE_EQ(placed[0].y, -2);
    EXPECT_EQ(p.count("hazardLoop", "duplicate"), 1u);

    // A released buffer no longer counts as playing.
    copy->play(true);
    // Destroying the duplicate's handle while it loops releases it, and with the original stopped
    // nothing under the name plays.
    copy.reset();
    EXPECT_FALSE(p.playingNow("hazardLoop"));
}

TEST(FakePlatform, RefusesWhatTheDeviceWouldRefuse) {
    FakePlatform p("/nonexistent");
    WaveData stereo = oneSecond();
    stereo.format.channels = 2;
    stereo.format.blockAlign = 4;
    // A positional buffer must be mono, so stereo is refused there but taken as a plain buffer.
    EXPECT_FALSE(p.sound()->createBuffer(stereo, BufferKind::Positional, "coin"));
    EXPECT_TRUE(p.sound()->createBuffer(stereo, BufferKind::Plain, "coin"));
    p.failBufferFor("smash");
    EXPECT_FALSE(p.sound()->createBuffer(oneSecond(), BufferKind::Plain, "smash"));
    p.failSoundDevice(true);
    EXPECT_EQ(p.sound(), nullptr);
}

TEST(FakePlatform, BoundedLogKeepsTheNewestEvents) {
    FakePlatform p("/nonexistent");
    auto sound = p.sound()->createBuffer(oneSecond(), BufferKind::Plain, "tick");
    // Eleven events are logged in all: one before the limit is set and ten volume changes. The
    // limit keeps the last three, ending with -9, and counts eight as dropped.
    p.setLogLimit(3);
    for (int i = 0; i < 10; ++i) sound->setVolume(-i);
    ASSERT_EQ(p.log().size(), 3u);
    EXPECT_EQ(p.log().back().value, -9);
    EXPECT_EQ(p.droppedEvents(), 8u);
    // With logging off the play still happens but leaves no event.
    p.setLogging(false);
    sound->play(false);
    EXPECT_EQ(p.count("tick", "play"), 0u);
}

TEST(FakePlatform, QuickTapReadsAsDownOnceAndEventsCarryTheShiftMask) {
    FakePlatform p("/nonexistent");
    KeyLog sink;
    p.setEventSink(&sink);
    std::array<uint8_t, 256> state{};
    ASSERT_EQ(p.keyboard()->acquire(), InputResult::Ok);

    p.keyDown(5, "LeftShift");
    // Tab goes down at 10 ms and up at 12, both before the read at 15. The first read still
    // reports it down; the second read, with nothing new, reports it up. Shift stays down until
    // 20.
    p.tapKey(10, "Tab", 2);  // down and up between two reads
    p.keyUp(20, "LeftShift");
    runUntil(p, 15);
    ASSERT_EQ(p.keyboard()->readState(state), InputResult::Ok);
    EXPECT_TRUE(state[DIK_TAB]);
    EXPECT_TRUE(state[DIK_LSHIFT]);
    ASSERT_EQ(p.keyboard()->readState(state), InputResult::Ok);
    EXPECT_FALSE(state[DIK_TAB]);

    // Window events carry the shift mask in force at that moment. Shift's own press already
    // reports ShiftKey, and its release at 20 reports 0.
    const std::vector<std::tuple<char, int, int>> expected{
        {'d', VK_SHIFT, ShiftKey}, {'d', VK_TAB, ShiftKey}, {'u', VK_TAB, ShiftKey}};
    EXPECT_EQ(sink.keys, expected);
    runUntil(p, 20);
    EXPECT_EQ(sink.keys.back(), std::make_tuple('u', int(VK_SHIFT), 0));

    // Without focus the keyboard reads as not acquired until acquired again.
    p.keyDown(30, "Up");
    runUntil(p, 30);
    // Losing the focus clears held keys and unacquires the keyboard. Regaining it does not acquire
    // it again, so reads fail until acquire is called.
    p.setFocus(false);
    EXPECT_EQ(p.keyboard()->readState(state), InputResult::NotAcquired);
    EXPECT_FALSE(p.keyIsDown("Up"));
    p.setFocus(true);
    EXPECT_EQ(p.keyboard()->readState(state), InputResult::NotAcquired);
    EXPECT_EQ(p.keyboard()->acquire(), InputResult::Ok);
    EXPECT_EQ(p.keyboard()->readState(state), InputResult::Ok);
    p.loseKeyboard();
    // A lost keyboard reads as InputLost, which is distinct from NotAcquired.
    EXPECT_EQ(p.keyboard()->readState(state), InputResult::InputLost);
}

TEST(FakePlatform, EndsRunsFromNestedLoopsOnce) {
    FakePlatform p("/nonexistent");
    int64_t actionAt = -1;
    // EndOfRun is thrown from inside doEvents, so it unwinds any depth of caller loops. The action
    // scheduled at 40 still runs before the end at 100.
    p.at(40, [&] { actionAt = p.nowMs(); });
    p.endRunAt(100);
    auto nestedLoops = [&] {
        for (;;)
            for (int i = 0; i < 7; ++i) p.doEvents();
    };
    try {
        nestedLoops();
        FAIL() << "the run did not end";
    } catch (const EndOfRun& end) {
        EXPECT_EQ(end.atMs, 100);
        EXPECT_FALSE(end.timeLimit);
    }
    EXPECT_EQ(actionAt, 40);
    // The run ends only once: a further doEvents during shutdown must not throw again.
    p.doEvents();  // the shutdown may yield again

    bool seen = false;
    p.at(150, [&] { seen = true; });
    // endRunWhen ends the run at the first step where the predicate holds, here at 150 once the
    // action there has set seen.
    p.endRunWhen([&] { return seen; });
    EXPECT_THROW(nestedLoops(), EndOfRun);
    EXPECT_EQ(p.nowMs(), 150);

    // With 1000 ms steps and a 10 s limit, the run ends by the time limit, which the exception and
    // timeLimitReached both report.
    p.setStepMs(1000);
    p.setTimeLimit(10000);
    try {
        nestedLoops();
    } catch (const EndOfRun& end) {
        EXPECT_TRUE(end.timeLimit);
        EXPECT_TRUE(p.timeLimitReached());
    }
}

TEST(FakePlatform, JoystickSignalsOnlyWhileAcquired) {
    FakePlatform p("/nonexistent");
    KeyLog sink;
    p.setEventSink(&sink);
    EXPECT_EQ(p.joystickCount(), 0);
    EXPECT_FALSE(p.openJoystick(0));
    p.attachJoystick(true);
    auto stick = p.openJoystick(0);
    ASSERT_TRUE(stick);

    JoyState pushed;
    pushed.x = 0;
    pushed.buttons[2] = 0x80;
    // A state pushed before the stick is acquired raises no change event.
    p.joystickAt(5, pushed);
    runUntil(p, 10);
    EXPECT_EQ(sink.joystickChanges, 0);

    ASSERT_EQ(stick->acquire(), InputResult::Ok);
    p.joystickAt(20, pushed);
    runUntil(p, 20);
    EXPECT_EQ(sink.joystickChanges, 1);
    JoyState read;
    ASSERT_EQ(stick->readState(read), InputResult::Ok);
    EXPECT_EQ(read.x, 0);
    EXPECT_EQ(read.buttons[2], 0x80);

    // Once failJoystick is on, both reading and polling report Failed.
    p.failJoystick(true);
    EXPECT_EQ(stick->readState(read), InputResult::Failed);
    EXPECT_EQ(stick->poll(), InputResult::Failed);
}

TEST(FakePlatform, ServicesInMemory) {
    FakePlatform p("/nonexistent");
    EXPECT_TRUE(std::filesystem::is_directory(p.systemFolder()));

    p.answerNextMessageBox(MessageResult::No);
    // The queued answer serves one box only; the next box, with none queued, returns Yes.
    EXPECT_EQ(p.messageBox("sure?", "Clatterbox", MessageIcon::None, MessageButtons::YesNo),
              MessageResult::No);
    EXPECT_EQ(p.messageBox("again?", "Clatterbox", MessageIcon::None, MessageButtons::YesNo),
              MessageResult::Yes);
    ASSERT_EQ(p.messages().size(), 2u);
    EXPECT_EQ(p.messages()[0].text, "sure?");

    p.saveSetting("Clatterbox", "Score", "Pending", "123");
    EXPECT_EQ(p.getSetting("Clatterbox", "Score", "Pending", "none"), "123");
    p.deleteSetting("Clatterbox", "Score", "Pending");
    EXPECT_EQ(p.getSetting("Clatterbox", "Score", "Pending", "none"), "none");

    // Without a handler the request fails. With one, its response comes back, here echoing the URL
    // as the body. Both requests are logged.
    EXPECT_FALSE(p.httpGet("http://127.0.0.1:9/x", {}).ok);
    p.setHttpHandler([](const std::string& url) { return HttpResponse{true, 200, url, ""}; });
    EXPECT_EQ(p.httpGet("http://127.0.0.1:9/y", {}).body, "http://127.0.0.1:9/y");
    EXPECT_EQ(p.httpRequests().size(), 2u);

    // The calendar runs with the virtual clock, across a month's end.
    p.setDateTime({2023, 12, 31, 23, 59, 58});
    p.advance(2500);
    const DateTime now = p.currentDateTime();
    EXPECT_EQ(std::tie(now.year, now.month, now.day, now.hour, now.minute, now.second),
              std::make_tuple(2024, 1, 1, 0, 0, 0));
}

TEST(FakeFolder, RecordingsAreReadableAndPrivateToEachFolder) {
    const std::string first = plat::fake::makeFakeProgramFolder();
    const std::string second = plat::fake::makeFakeProgramFolder();
    ASSERT_NE(first, second);
    ASSERT_TRUE(plat::fake::writeFakeRecording(first, "hello", 300));
    WaveData wave;
    ASSERT_TRUE(readWaveFile(first, "hello.wav", true, wave));
    EXPECT_EQ(wave.format.samplesPerSec, 22050u);
    // The length is in bytes: 22050 samples a second × 2 bytes × 0.3 s = 13230.
    EXPECT_EQ(wave.length, 22050u * 2 * 300 / 1000);
    // Each call makes a new program folder, and a recording written to one does not appear in the
    // other.
    EXPECT_FALSE(std::filesystem::exists(second + "/hello.wav"));

    // Every row of the recordings table has its file.
    for (const auto& row : plat::fake::readRecordingsTable())
        EXPECT_TRUE(std::filesystem::exists(second + "/" + row.name + ".wav")) << row.name;
}
