// Mapping with the joystick tool: buttons and directions to the selected line, conflicts,
// automatic scrolling, the keys of the window, and reading and saving joystick.dat.
#include "support/tool_fixture.h"

#include "joystick/tool/assignments.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

#include <cstdio>
#include <functional>

namespace tooltest {
namespace {

using plat::MessageButtons;
using plat::MessageIcon;
using plat::MessageResult;

// Rows of the 14-line function list, counted from 0, as the conflict messages name them. Row 4 is
// "End level" and row 6 is "Wall Fusion".
constexpr int kEndLevel = 4;
constexpr int kNeutralize = 5;
constexpr int kWallFusion = 6;
constexpr int kCurrentTime = 13;

// Fourteen numbers, each followed by CRLF. Rows 0–3 take the directions 15–18 (Up, Down, Left,
// Right), and rows 4–13 take buttons 1–10, stored as one less (0–9).
const char* const kDefaultsFile = "15\r\n16\r\n17\r\n18\r\n0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n";

// Sent straight to the widget rather than through the focus, press then release, each handled
// before sendEvent returns.
void sendKey(QWidget* widget, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

TEST(AssignmentTexts, ConvertBetweenListTextAndFileNumbers) {
    struct Case {
        const char* text;
        int value;
    };
    const Case toValue[] = {
        {"not defined", -1}, {"Up", 15}, {"Down", 16}, {"Left", 17}, {"Right", 18},
        {"Button 1", 0}, {"Button 14", 13}, {"Button 15", 14},
        {"", -1},            // a line that showed a number above 18: nothing after the label
        {"Button", -1},
    };
    // "Button N" reads as N-1, and any text that is not a known label reads as -1.
    for (const Case& c : toValue) EXPECT_EQ(tool::valueForText(c.text), c.value) << c.text;

    // Only -1 gives no text; other values outside 0..18 give an empty string, shown after the
    // label with nothing following it.
    const std::pair<int, std::optional<std::string>> toText[] = {
        {-1, std::nullopt}, {0, "Button 1"}, {13, "Button 14"}, {14, "Button 15"}, {15, "Up"},
        {18, "Right"},      {19, ""},        {32767, ""},       {-2, ""},
    };
    for (const auto& [value, text] : toText) EXPECT_EQ(tool::textForValue(value), text) << value;

    // Leading spaces are skipped, the number at the front is read, and text that starts with no
    // number reads as 0.
    EXPECT_EQ(tool::leadingNumber(" 12abc"), 12.0);
    EXPECT_EQ(tool::leadingNumber("-3.5"), -3.5);
    EXPECT_EQ(tool::leadingNumber("abc"), 0.0);
}

TEST_F(ToolTest, StartsWithEveryFunctionNotDefinedAndTheFirstSelected) {
    ASSERT_TRUE(start());
    ASSERT_EQ(form->lstButtons->count(), 14);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(form->lstButtons->item(i)->text(), QString::fromLatin1(tool::kFunctionLabels[i]) + ": not defined");
    EXPECT_EQ(form->lstButtons->item(kNeutralize)->text(), "Neutralize bad items: not defined");
    EXPECT_EQ(form->lstButtons->currentRow(), 0);
}

TEST_F(ToolTest, ButtonGoesToTheSelectedLineAndAutomaticScrollingMovesOn) {
    ASSERT_TRUE(start());
    // Automatic scrolling starts off, so the selection stays on the row that was assigned.
    select(kEndLevel);
    press(3);
    EXPECT_EQ(line(kEndLevel), "Button 3");
    EXPECT_EQ(form->lstButtons->currentRow(), kEndLevel) << "no scrolling until it is switched on";

    logic().mnuScrollClick();
    press(5);
    EXPECT_EQ(line(kEndLevel), "Button 5") << "the same line takes another button";
    EXPECT_EQ(form->lstButtons->currentRow(), kNeutralize);
    moveStick(10000, 5000);
    EXPECT_EQ(line(kNeutralize), "Right");
    EXPECT_EQ(form->lstButtons->currentRow(), kWallFusion);
    // Centring releases Right before the next row is selected.
    moveStick(5000, 5000);

    select(kCurrentTime);
    press(7);
    EXPECT_EQ(line(kCurrentTime), "Button 7");
    EXPECT_EQ(form->lstButtons->currentRow(), kCurrentTime) << "the last line stays selected";
    // The single box is the welcome question from start().
    EXPECT_TRUE(machine.shown.size() == 1) << "only the welcome was shown";
}

TEST_F(ToolTest, ConflictIsAskedAndAnswered) {
    struct Case {
        const char* name;
        bool showConflicts;
        MessageResult answer;
        bool moved;
    };
    const Case cases[] = {
        {"asked, Yes", true, MessageResult::Yes, true},
        {"asked, No", true, MessageResult::No, false},
        {"conflict display off", false, MessageResult::No, true},
    };
    ASSERT_TRUE(start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The menu is clicked only when the flag differs, so each case begins with the display
        // setting it needs.
        if (logic().blnShowConflicts != c.showConflicts) logic().mnuRemapClick();
        logic().cmdClearClick();
        select(kEndLevel);
        press(3);
        select(kWallFusion);
        // The recorded boxes are cleared and the answers replaced, so only this press's question
        // is counted and it takes this case's answer. With the display off, the queued No goes
        // unused.
        machine.shown.clear();
        machine.answers = {c.answer};
        press(3);

        if (c.showConflicts) {
            ASSERT_EQ(machine.shown.size(), 1u);
            const Shown& question = machine.shown[0];
            EXPECT_EQ(question.text,
                      "You have already assigned button 3 to \"End level\". Would you like to assign button 3 to "
                      "\"Wall Fusion\" instead? (You will have to remap \"End level\".)");
            EXPECT_EQ(question.title, "Clatterbox Joystick");
            EXPECT_EQ(question.buttons, MessageButtons::YesNo);
        } else {
            EXPECT_TRUE(machine.shown.empty()) << "moved without asking";
        }
        EXPECT_EQ(line(kWallFusion), c.moved ? "Button 3" : "not defined");
        EXPECT_EQ(line(kEndLevel), c.moved ? "not defined" : "Button 3");
        // Clears Wall Fusion (still selected), then End level, so the next case starts with both
        // rows empty.
        logic().cmdClearClick();
        select(kEndLevel);
        logic().cmdClearClick();
    }
}

TEST_F(ToolTest, DirectionConflictNamesTheDirection) {
    struct Case {
        int32_t x, y;
        int owner;   // the line the defaults give this direction
        const char* word;
    };
    const Case cases[] = {
        {5000, 0, 0, "up"}, {5000, 10000, 1, "down"}, {0, 5000, 2, "left"}, {10000, 5000, 3, "right"},
    };
    ASSERT_TRUE(start());
    // After the defaults, rows 0–3 own the four directions and End level holds Button 1.
    logic().cmdDefaultClick();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        select(kEndLevel);
        machine.shown.clear();
        machine.answers = {MessageResult::No};
        moveStick(c.x, c.y);
        // Centring releases the direction before the next case; the question comes from the move
        // itself.
        moveStick(5000, 5000);
        ASSERT_EQ(machine.shown.size(), 1u);
        const std::string owner = std::string("\"") + tool::kFunctionLabels[c.owner] + "\"";
        EXPECT_EQ(machine.shown[0].text, std::string("You have already assigned the ") + c.word + " direction to " +
                                             owner + ". Would you like to assign it to \"End level\" instead? (You "
                                                     "will have to remap " + owner + ".)");
        EXPECT_EQ(line(kEndLevel), "Button 1");
    }
}

TEST_F(ToolTest, DirectionsAreIgnoredWhileTheToneLoopsButButtonsStillAssign) {
    ASSERT_TRUE(start());
    logic().cmdTestClick();
    ASSERT_TRUE(logic().toneLooping());
    select(0);
    // Up is ignored while the tone loops, so row 0 stays empty until a button arrives.
    moveStick(5000, 0);
    EXPECT_EQ(line(0), "not defined");
    press(2);
    EXPECT_EQ(line(0), "Button 2");
    moveStick(5000, 5000);

    logic().cmdTestClick();
    ASSERT_FALSE(logic().toneLooping());
    select(1);
    moveStick(5000, 10000);
    EXPECT_EQ(line(1), "Down");
}

TEST_F(ToolTest, ButtonFifteenAndHigherAreIgnored) {
    ASSERT_TRUE(start());
    for (int button : {15, 16, 32}) {
        press(button);
        EXPECT_EQ(line(0), "not defined") << "button " << button;
    }
    // Button 14 (value 13) is the highest the tool accepts.
    press(14);
    EXPECT_EQ(line(0), "Button 14");
}

TEST_F(ToolTest, OnePressMapsOnceAndTheHandlerRestsAfterIt) {
    ASSERT_TRUE(start());
    // Scrolling is on, so after button 1 is assigned the selection moves to row 1, where the later
    // presses land.
    logic().mnuScrollClick();
    SDL_JoystickSetVirtualButton(m_device, 0, SDL_PRESSED);
    // Polls by hand with no pass, so only the explicit clock steps below move time.
    logic().pollJoystick();
    EXPECT_EQ(line(0), "Button 1");
    // Within the rest a new button does nothing; after it the next change reads every
    // button held, and the lowest-numbered one wins.
    SDL_JoystickSetVirtualButton(m_device, 1, SDL_PRESSED);
    machine.clock += 99;
    logic().pollJoystick();
    EXPECT_EQ(line(1), "not defined");
    machine.clock += 2;
    SDL_JoystickSetVirtualButton(m_device, 2, SDL_PRESSED);
    // Held buttons 1, 2 and 3 are read together, and button 1 wins. It already belongs to row 0,
    // so the conflict question comes and is answered Yes.
    machine.answers = {MessageResult::Yes};
    logic().pollJoystick();
    EXPECT_EQ(line(1), "Button 1") << "the held button 1 moves to the new line";
    // The two boxes are the welcome question and the conflict question.
    ASSERT_EQ(machine.shown.size(), 2u);
    EXPECT_TRUE(machine.shown.back().text.starts_with("You have already assigned button 1"));
}

TEST_F(ToolTest, EnterClearsTheSelectedLineAndEscapeExitsWithoutSaving) {
    ASSERT_TRUE(start());
    logic().cmdDefaultClick();
    select(2);
    // Enter clears only the selected row (Left); the rows around it keep their defaults.
    sendKey(form->lstButtons, Qt::Key_Return);
    EXPECT_EQ(line(2), "not defined");
    EXPECT_EQ(line(1), "Down");
    EXPECT_FALSE(logic().hasEnded());

    sendKey(form->lstButtons, Qt::Key_Escape);
    EXPECT_TRUE(logic().hasEnded());
    EXPECT_FALSE(form->isVisible());
    ASSERT_FALSE(machine.shown.empty());
    EXPECT_EQ(machine.shown.back().text, "Your joystick settings were not saved");
    EXPECT_EQ(machine.shown.back().icon, MessageIcon::None);
    EXPECT_EQ(machine.shown.back().title, "Clatterbox Joystick");
    EXPECT_FALSE(readMapFile()) << "nothing is written";
}

TEST_F(ToolTest, DefaultsThenSaveWritesTheDefaultFile) {
    ASSERT_TRUE(start());
    form->cmdDefault->setFocus();
    form->cmdDefault->click();
    // Clicking a button moves the focus back to the list.
    EXPECT_EQ(form->focusWidget(), form->lstButtons) << "the focus returns to the list";
    form->cmdSave->click();
    EXPECT_EQ(readMapFile(), kDefaultsFile);
    ASSERT_FALSE(machine.shown.empty());
    EXPECT_EQ(machine.shown.back().text, "Joystick settings saved");
    EXPECT_EQ(machine.shown.back().icon, MessageIcon::None);
    EXPECT_TRUE(logic().hasEnded());
    EXPECT_EQ(logic().exitCode(), 0);
}

TEST_F(ToolTest, SavingReplacesTheWholeFile) {
    writeMapFile(kDefaultsFile);
    ASSERT_TRUE(start());
    EXPECT_EQ(line(0), "Up");
    // Row 13 holds file value 9, which shows as Button 10.
    EXPECT_EQ(line(13), "Button 10");
    select(13);
    logic().cmdClearClick();
    select(0);
    press(12);
    logic().cmdSaveClick();
    // Row 0 takes button 12 (11), row 13 is cleared to -1, and every other line is written back
    // unchanged.
    EXPECT_EQ(readMapFile(), "11\r\n16\r\n17\r\n18\r\n0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n-1\r\n");
}

TEST_F(ToolTest, ValuesThatNameNoInputShowTheLabelAloneAndSaveAsNone) {
    // Line 3 above 18, line 5 button 15 (written by hand), line 6 below -1; the tool
    // does not refuse an input on two lines (lines 7 and 8), the game does.
    writeMapFile("15\r\n16\r\n19\r\n-1\r\n14\r\n-7\r\n3\r\n3\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n0\r\n");
    ASSERT_TRUE(start());
    // File value 19 names no input, so the row shows its label with nothing after it and saves as
    // -1.
    EXPECT_EQ(form->lstButtons->item(2)->text(), "Move Left: ");
    EXPECT_EQ(line(3), "not defined");
    // Value 14 loads as Button 15, a button that a press never assigns.
    EXPECT_EQ(line(4), "Button 15");
    EXPECT_EQ(form->lstButtons->item(5)->text(), "Neutralize bad items: ");
    EXPECT_EQ(line(6), "Button 4");
    EXPECT_EQ(line(7), "Button 4");
    logic().cmdSaveClick();
    EXPECT_EQ(readMapFile(), "15\r\n16\r\n-1\r\n-1\r\n14\r\n-1\r\n3\r\n3\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n0\r\n");
}

TEST_F(ToolTest, FileWithoutFourteenNumbersEndsWithJoystickDataError) {
    const char* const files[] = {
        "15\r\n16\r\n17\r\n",                                                         // short
        "",                                                                           // empty
        "15\r\n16\r\nseventeen\r\n18\r\n0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n",  // not a number
    };
    for (const char* contents : files) {
        SCOPED_TRACE(testing::Message() << '"' << contents << '"');
        // Each case overwrites the file, and form.reset() at the end lets the next start() build a
        // new window.
        writeMapFile(contents);
        machine.shown.clear();
        EXPECT_FALSE(start());
        ASSERT_EQ(machine.shown.size(), 1u) << "no welcome after the error";
        EXPECT_EQ(machine.shown[0].text, "Joystick data error");
        EXPECT_EQ(machine.shown[0].icon, MessageIcon::Critical);
        EXPECT_EQ(machine.shown[0].title, "Clatterbox Joystick");
        EXPECT_TRUE(logic().hasEnded());
        EXPECT_NE(logic().exitCode(), 0);
        form.reset();
    }
}

TEST_F(ToolTest, StartUpFailuresEndTheToolWithTheirMessage) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        const char* message;
    };
    const Case cases[] = {
        {"no joystick attached", [&] {
             SDL_JoystickClose(m_device);
             m_device = nullptr;
             SDL_JoystickDetachVirtual(m_deviceIndex);
             m_deviceIndex = -1;
         }, "Error. No joystick attached."},
        {"no joystick subsystem", [&] { machine.useJoysticks(nullptr); }, "DirectX error"},
        {"no sound device", [&] { machine.soundAvailable = false; }, "DirectSound error"},
        {"a tone is missing", [&] { std::remove(plat::joinPath(machine.folder, "tone2.wav").c_str()); },
         "DirectSound error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh device and joystick system. SetUp also rewrites both tones and
        // points the machine at the joystick system again, undoing the earlier cases.
        TearDown();
        SetUp();
        // SetUp never touches soundAvailable, so the flag the previous case cleared is set again
        // here.
        machine.soundAvailable = true;
        c.breakIt();
        machine.shown.clear();
        EXPECT_FALSE(start());
        ASSERT_EQ(machine.shown.size(), 1u);
        EXPECT_EQ(machine.shown[0].text, c.message);
        EXPECT_EQ(machine.shown[0].icon, MessageIcon::Critical);
        EXPECT_TRUE(logic().hasEnded());
    }
}

TEST_F(ToolTest, SaveThatCannotWriteKeepsTheToolOpen) {
    ASSERT_TRUE(start());
    logic().cmdDefaultClick();
    // Points the machine at a subfolder that does not exist, so writing the map file fails.
    machine.folder = plat::joinPath(machine.folder, "no such folder");
    logic().cmdSaveClick();
    ASSERT_FALSE(machine.shown.empty());
    EXPECT_TRUE(machine.shown.back().text.starts_with("The joystick settings could not be saved"));
    EXPECT_EQ(machine.shown.back().icon, MessageIcon::Critical);
    EXPECT_FALSE(logic().hasEnded());
    EXPECT_EQ(line(0), "Up") << "the assignment is kept";
}

}  // namespace
}  // namespace tooltest
