// The input devices: the joystick mapping file at start-up, the joystick read, and the
// keyboard's lost acquisition.
#include "support/game_fixture.h"

#include <array>

namespace {

using cbtest::Ended;

// Fixture for the joystick tests; its helpers read all fourteen mapping values and all fourteen
// action flags back as arrays, so one assertion can check them together.
struct InputTest : cbtest::GameFixture {
    // Joins the values into a file body with each value ending in CRLF, so {"15", "16"} becomes
    // "15\r\n16\r\n". Every joystick.dat below is written through this.
    std::string lines(std::initializer_list<const char*> values) {
        std::string text;
        for (const char* v : values) text += std::string(v) + "\r\n";
        return text;
    }

    // Every expected array in this file uses this order: up, down, left and right first, then the
    // ten actions. Index 4 is the end-level mapping and index 10 the score info mapping.
    std::array<int16_t, 14> mapping() const {
        return {game.intJoyMapUp,        game.intJoyMapDown,     game.intJoyMapLeft,
                game.intJoyMapRight,     game.intJoyMapEndLevel, game.intJoyMapNeutralize,
                game.intJoyMapWallFusion, game.intJoyMapCollect, game.intJoyMapOilSlick,
                game.intJoyMapPause,     game.intJoyMapScoreInfo, game.intJoyMapCoinsInfo,
                game.intJoyMapInventory, game.intJoyMapTime};
    }

    // Uses the same order as mapping(), so flags()[i] is the flag driven by the input in
    // mapping()[i].
    std::array<bool, 14> flags() const {
        return {game.blnJoyUp,        game.blnJoyDown,       game.blnJoyLeft,
                game.blnJoyRight,     game.blnJoyEndLevel,   game.blnJoyNeutralize,
                game.blnJoyWallFusion, game.blnJoyCollect,   game.blnJoyOilSlick,
                game.blnJoyPause,     game.blnJoyScoreInfo,  game.blnJoyCoinsInfo,
                game.blnJoyInventory, game.blnJoyTime};
    }

    // A game with a controller attached and the joystick option on.
    void startWithJoystick() {
        // The controller is attached before the start-up preparation runs, and the option is set
        // before the game starts, so the game finds the stick and reads it.
        fake.attachJoystick(true);
        prepareLikeStartup();
        game.blnUseJoystick = true;
        startGameDirect(1);
        freezeMovers();
        clearCoins();
    }

    // Sends a joystick state and lets the notification arrive.
    void joystick(plat::JoyState state) {
        // The state is due one millisecond ahead, so the 5 ms of play that follow deliver it
        // before the test reads the flags.
        fake.joystickAt(fake.nowMs() + 1, state);
        playFor(5);
    }
};

// The exact text shown when a mapping file holds a repeated value. Other load failures are checked
// only by their prefix, separator and suffix.
constexpr const char* kJoystickDataMessage =
    "An error has been detected with the joystick data. Please run the Joystick Configuration "
    "Utility again";

// No joystick.dat has been written, so up, down, left and right get inputs 15 to 18 and the ten
// actions get inputs 0 to 9.
TEST_F(InputTest, WithoutAMappingFileTheDefaultsApply) {
    game.loadJoystickMap();
    EXPECT_EQ(mapping(), (std::array<int16_t, 14>{15, 16, 17, 18, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// Every function is mapped to nothing. The value repeats fourteen times, yet no message box
// appears, so -1 is exempt from the repeat check.
TEST_F(InputTest, FourteenLinesOfMinusOneAreValid) {
    writeFile("joystick.dat", lines({"-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1",
                                     "-1", "-1", "-1", "-1"}));
    game.loadJoystickMap();
    std::array<int16_t, 14> none;
    none.fill(-1);
    EXPECT_EQ(mapping(), none);
    EXPECT_TRUE(fake.messages().empty());
}

struct DamagedMapCase {
    const char* what;
    std::initializer_list<const char*> values;
    // When true, the message must equal kJoystickDataMessage. When false, it must take the form
    // "Error ...: ... while loading joystick configuration."
    bool repeated;  // the joystick data message; otherwise the loading message
};

TEST_F(InputTest, ADamagedMappingFileEndsTheProgramWithItsMessage) {
    const DamagedMapCase cases[] = {
        {"the last line repeats another",
         {"15", "16", "17", "18", "0", "1", "2", "3", "4", "5", "6", "7", "8", "0"}, true},
        {"two lines in the middle",
         {"15", "16", "17", "18", "0", "1", "2", "3", "3", "5", "6", "7", "8", "9"}, true},
        {"a value out of range",
         {"15", "16", "17", "18", "0", "1", "2", "3", "4", "5", "6", "7", "8", "19"}, false},
        {"a short file", {"15", "16", "17", "18", "0", "1", "2"}, false},
        {"not a number",
         {"15", "16", "17", "x", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, false},
    };
    for (const DamagedMapCase& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("joystick.dat", lines(c.values));
        // Counting from the size before the load shows exactly one new box for each damaged file,
        // even though boxes pile up across the cases.
        const size_t before = fake.messages().size();
        EXPECT_THROW(game.loadJoystickMap(), ProgramExit);
        ASSERT_EQ(fake.messages().size(), before + 1);
        const plat::fake::MessageRecord& box = fake.messages().back();
        EXPECT_EQ(box.icon, plat::MessageIcon::Critical);
        if (c.repeated) {
            EXPECT_EQ(box.text, kJoystickDataMessage);
        } else {
            // rfind starting at position 0 is a prefix test: the text must begin with "Error ".
            EXPECT_EQ(box.text.rfind("Error ", 0), 0u) << box.text;
            EXPECT_NE(box.text.find(": "), std::string::npos);
            EXPECT_TRUE(box.text.ends_with(" while loading joystick configuration.")) << box.text;
        }
        // The box's text is also put on the clipboard, character for character.
        EXPECT_EQ(fake.clipboardText(), box.text);
    }
}

// The last line repeats the first (15). Run as a whole program, start-up stops with ProgramExit
// and the menu's "arrows" sound is never played.
TEST_F(InputTest, ADamagedMappingFileStopsTheStartUpBeforeTheMenu) {
    writeFile("joystick.dat", lines({"15", "16", "17", "18", "0", "1", "2", "3", "4", "5", "6",
                                     "7", "8", "15"}));
    EXPECT_EQ(runProgram(), Ended::ProgramExit);
    ASSERT_FALSE(fake.messages().empty());
    EXPECT_EQ(fake.messages().back().text, kJoystickDataMessage);
    EXPECT_EQ(fake.count("arrows", "play"), 0u);
}

TEST_F(InputTest, TheStickAndButtonsSetTheActionFlags) {
    startWithJoystick();
    EXPECT_TRUE(game.blnJoystick);
    EXPECT_EQ(fake.joystickSettings().deadZoneX, 1000);
    EXPECT_EQ(fake.joystickSettings().saturationY, 9500);
    EXPECT_EQ(fake.joystickSettings().rangeMax, 10000);

    plat::JoyState state;
    // Both axes are off centre, but neither offset is large enough to set a direction, so all
    // fourteen flags stay false.
    state.x = 3500;  // within 20% of the centre on both axes
    state.y = 6900;
    joystick(state);
    EXPECT_EQ(flags(), (std::array<bool, 14>{}));

    state.x = 0;  // fully up and left
    state.y = 0;
    joystick(state);
    EXPECT_TRUE(game.blnJoyUp);
    EXPECT_TRUE(game.blnJoyLeft);
    EXPECT_FALSE(game.blnJoyDown);
    EXPECT_FALSE(game.blnJoyRight);

    // A default JoyState sets no flag at all (see the release below), so only the buttons set here
    // can act.
    state = plat::JoyState{};
    // Button indexes are zero-based: buttons[n] is button n + 1 and raises input n.
    state.buttons[6] = 1;   // button 7: Score and Level Info
    state.buttons[14] = 1;  // button 15: mapped to nothing by default
    state.buttons[15] = 1;  // button 16: never read
    joystick(state);
    // Only index 10, the score info flag, is expected. Button 15 raises its raw input but no
    // function is mapped to it, and button 16 raises nothing.
    std::array<bool, 14> expected{};
    expected[10] = true;
    EXPECT_EQ(flags(), expected);
    // arrJoyInput keeps each raw input's state even when no function is mapped to it.
    EXPECT_TRUE(game.arrJoyInput[14]);
    EXPECT_FALSE(game.arrJoyInput[15]);  // input 15 is the stick's up, not button 16

    joystick(plat::JoyState{});  // everything released
    EXPECT_EQ(flags(), (std::array<bool, 14>{}));
}

TEST_F(InputTest, Button15WorksWhenTheFileMapsIt) {
    // The fifth line, the end-level function, is 14, the input raised by buttons[14]. Input 0 is
    // now mapped to nothing.
    writeFile("joystick.dat", lines({"15", "16", "17", "18", "14", "1", "2", "3", "4", "5", "6",
                                     "7", "8", "9"}));
    startWithJoystick();
    plat::JoyState state;
    state.buttons[14] = 1;
    joystick(state);
    EXPECT_TRUE(game.blnJoyEndLevel);
}

TEST_F(InputTest, TheStickWalksThePlayer) {
    startWithJoystick();
    placePlayer(0, 0);
    plat::JoyState right;
    right.x = 10000;
    fake.joystickAt(fake.nowMs() + 1, right);
    // The stick is held fully right for 500 ms and then released. After 700 ms of play the player
    // has moved at least three squares right and stayed on row 0.
    fake.joystickAt(fake.nowMs() + 500, plat::JoyState{});
    playFor(700);
    EXPECT_GE(game.intPlayerX, 3);
    EXPECT_EQ(game.intPlayerY, 0);
}

TEST_F(InputTest, WithTheJoystickOptionOffAControllerDoesNothing) {
    startWithJoystick();
    // With the option turned off after start-up, newGame stops reading the controller: blnJoystick
    // goes false, and a full-right stick with button 1 pressed changes no flag and no position.
    game.blnUseJoystick = false;
    game.newGame();
    freezeMovers();
    clearCoins();
    placePlayer(0, 0);
    plat::JoyState right;
    right.x = 10000;
    right.buttons[0] = 1;
    fake.joystickAt(fake.nowMs() + 1, right);
    playFor(500);
    EXPECT_FALSE(game.blnJoystick);
    EXPECT_EQ(flags(), (std::array<bool, 14>{}));
    EXPECT_EQ(game.intPlayerX, 0);
}

TEST_F(InputTest, AnUnpluggedControllerLeavesTheFlagsClearAndTheKeyboardWorking) {
    startWithJoystick();
    placePlayer(0, 0);
    plat::JoyState down;
    down.y = 10000;
    joystick(down);
    ASSERT_TRUE(game.blnJoyDown);
    // A failing read clears the flags rather than keeping the last good state, which would have
    // kept blnJoyDown set.
    fake.failJoystick(true);
    joystick(plat::JoyState{});
    EXPECT_EQ(flags(), (std::array<bool, 14>{}));
    const int64_t t = fake.nowMs();
    // The keyboard still walks the player while every joystick read fails.
    fake.keyDown(t + 1, "Right");
    fake.keyUp(t + 300, "Right");
    playFor(400);
    EXPECT_GE(game.intPlayerX, 2);
}

TEST_F(InputTest, ALostControllerIsAcquiredAgainByTheNextInputStep) {
    startWithJoystick();
    // InputLost marks the joystick as lost. Once reads succeed again, the next input step acquires
    // it, clears blnJoystickLost and reads the new stick position.
    fake.failJoystick(true, plat::InputResult::InputLost);
    joystick(plat::JoyState{});
    fake.failJoystick(false);
    plat::JoyState left;
    left.x = 0;
    fake.joystickAt(fake.nowMs() + 1, left);
    playFor(20);
    EXPECT_FALSE(game.blnJoystickLost);
    EXPECT_TRUE(game.blnJoyLeft);
}

}  // namespace
