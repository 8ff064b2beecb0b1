// The joystick tool's Windows dialog as a player meets it: standard controls with their
// captions, the tab order, default and cancel buttons, the Options menu, the keys that
// move through the list, a joystick button that maps the selected line, and Save writing
// a joystick.dat that the game reads.
#include "dialog_fixture.h"

#include "joystick/mapfile.h"
#include "platform/win/wide.h"

#include <array>
#include <utility>

namespace wintooltest {
namespace {

using plat::MessageButtons;
using plat::MessageIcon;
using plat::MessageResult;

// The buffer has room for the terminator; resizing to the count GetWindowTextW copied drops it.
std::string textOf(HWND window) {
    std::wstring text(size_t(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(::GetWindowTextW(window, text.data(), int(text.size()))));
    return plat::win::fromWide(text);
}

// The zeroed buffer gives an empty name if GetClassNameW fails.
std::string classOf(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return plat::win::fromWide(name);
}

struct MenuLine {
    std::string caption;
    bool checked;
};

// The item is looked up by command identifier (FALSE), not by position. A failed lookup returns a
// marker caption so the comparison shows it.
MenuLine menuLine(HMENU menu, UINT id) {
    wchar_t caption[128] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_STATE | MIIM_FTYPE;
    info.dwTypeData = caption;
    info.cch = 128;
    if (!::GetMenuItemInfoW(menu, id, FALSE, &info)) return {"<no item>", false};
    EXPECT_EQ(info.fType & MFT_OWNERDRAW, 0u) << "an owner-drawn item has no text for a screen reader";
    return {plat::win::fromWide(caption), (info.fState & MFS_CHECKED) != 0};
}

// The expected texts below are the exact captions a screen reader reads, access keys included.
TEST_F(DialogTest, StandardControlsWithTheirCaptionsMenuAndDefaultAndCancelButtons) {
    ASSERT_TRUE(start());
    EXPECT_EQ(textOf(form->hwnd), "Clatterbox Joystick Settings");
    EXPECT_TRUE(::IsWindowVisible(form->hwnd));

    // The label just before the list in the window's order is the name a screen reader gives it.
    const HWND label = ::GetWindow(form->lstButtons, GW_HWNDPREV);
    EXPECT_EQ(classOf(label), "Static");
    EXPECT_EQ(textOf(label), "Joystick functions");
    EXPECT_EQ(classOf(form->lstButtons), "ListBox");
    const LONG listStyle = ::GetWindowLongW(form->lstButtons, GWL_STYLE);
    EXPECT_EQ(listStyle & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE), 0) << "the lines are the list's own text";
    // This holds whenever the list is not owner-drawn, and otherwise only if the owner-drawn list
    // keeps its strings.
    EXPECT_TRUE(listStyle & LBS_HASSTRINGS || !(listStyle & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)));

    const std::pair<HWND, const char*> buttons[] = {
        {form->cmdClear, "&Clear"}, {form->cmdDefault, "&Defaults"}, {form->cmdTest, "&Test"},
        {form->cmdSave, "&Save"},   {form->cmdExit, "E&xit"},
    };
    for (const auto& [button, caption] : buttons) {
        EXPECT_EQ(classOf(button), "Button");
        EXPECT_EQ(textOf(button), caption);
        // BS_TYPEMASK isolates the button kind; Clear alone is the default push button, and the
        // others are plain push buttons.
        const LONG type = ::GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK;
        EXPECT_EQ(type, button == form->cmdClear ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) << caption;
    }
    // DM_GETDEFID returns the default control's identifier in its low word.
    EXPECT_EQ(LOWORD(::SendMessageW(form->hwnd, DM_GETDEFID, 0, 0)), ::GetDlgCtrlID(form->cmdClear));
    EXPECT_EQ(::GetDlgCtrlID(form->cmdExit), IDCANCEL) << "Escape and the close box press Exit";

    const HMENU bar = ::GetMenu(form->hwnd);
    ASSERT_EQ(::GetMenuItemCount(bar), 1);
    wchar_t title[32] = {};
    ::GetMenuStringW(bar, 0, title, 32, MF_BYPOSITION);
    EXPECT_EQ(plat::win::fromWide(title), "&Options");
    EXPECT_EQ(::GetSubMenu(bar, 0), form->mnuOptions);
    EXPECT_EQ(::GetMenuItemCount(form->mnuOptions), 2);
    // Each caption spells out the option's state next to its check mark; conflicts start on,
    // scrolling off.
    const MenuLine remap = menuLine(form->mnuOptions, form->mnuRemap);
    const MenuLine scroll = menuLine(form->mnuOptions, form->mnuScroll);
    EXPECT_EQ(remap.caption, "&Display Mapping Conflicts? Yes");
    EXPECT_TRUE(remap.checked);
    EXPECT_EQ(scroll.caption, "&Automatically Scroll? no");
    EXPECT_FALSE(scroll.checked);

    // Fourteen functions, from "Move up" to "Current Time", none mapped in a new folder.
    ASSERT_EQ(::SendMessageW(form->lstButtons, LB_GETCOUNT, 0, 0), 14);
    EXPECT_EQ(lineText(0), "Move up: not defined");
    EXPECT_EQ(lineText(13), "Current Time: not defined");
    EXPECT_EQ(selectedLine(), 0);
}

TEST_F(DialogTest, TabMovesThroughTheControlsInOrderFromTheListAndSpacePresses) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(pumpUntil([&] { return focus() == form->lstButtons; })) << "the focus starts on the list";
    // The list ends the array, so the sixth Tab wraps back to where the focus started.
    const std::array<HWND, 6> order = {form->cmdClear, form->cmdDefault, form->cmdTest,
                                       form->cmdSave,  form->cmdExit,    form->lstButtons};
    for (const HWND next : order) {
        type({VK_TAB});
        EXPECT_TRUE(pumpUntil([&] { return focus() == next; })) << "Tab should reach " << textOf(next);
    }
    type({VK_TAB}, VK_SHIFT);
    EXPECT_TRUE(pumpUntil([&] { return focus() == form->cmdExit; })) << "Shift+Tab goes back";

    // Space presses the button that has the focus; Defaults then gives the focus back to the list.
    type({VK_TAB, VK_TAB, VK_TAB}, VK_SHIFT);
    // Three Shift+Tabs from Exit pass Save and Test and stop on Defaults.
    ASSERT_TRUE(pumpUntil([&] { return focus() == form->cmdDefault; }));
    type({VK_SPACE});
    EXPECT_TRUE(pumpUntil([&] { return focus() == form->lstButtons; }));
    // Defaults mapped the first line to the stick's up direction.
    EXPECT_EQ(lineText(0), "Move up: Up");
    EXPECT_FALSE(form->logic.hasEnded());
}

TEST_F(DialogTest, KeysMoveTheListEnterClearsAndEscapeExitsWithoutSaving) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(pumpUntil([&] { return focus() == form->lstButtons; }));
    type({VK_DOWN, VK_DOWN, VK_DOWN});
    EXPECT_TRUE(pumpUntil([&] { return selectedLine() == 3; })) << "selected: " << selectedLine();
    type({VK_UP});
    EXPECT_TRUE(pumpUntil([&] { return selectedLine() == 2; })) << "selected: " << selectedLine();
    type({VK_END});
    EXPECT_TRUE(pumpUntil([&] { return selectedLine() == 13; }));
    type({VK_HOME});
    EXPECT_TRUE(pumpUntil([&] { return selectedLine() == 0; }));

    // Alt and the underlined letter press a button; the focus stays on the list.
    type({'D'}, VK_MENU);
    // Alt+D is the access key of "&Defaults", which also maps "Current Time" to button 10.
    EXPECT_TRUE(pumpUntil([&] { return lineText(13) == "Current Time: Button 10"; })) << lineText(13);
    EXPECT_EQ(lineText(0), "Move up: Up");
    EXPECT_EQ(focus(), form->lstButtons);

    type({VK_DOWN, VK_DOWN});
    ASSERT_TRUE(pumpUntil([&] { return selectedLine() == 2; }));
    type({VK_RETURN});
    EXPECT_TRUE(pumpUntil([&] { return lineText(2) == "Move Left: not defined"; })) << lineText(2);
    EXPECT_EQ(lineText(1), "Move down: Down");
    EXPECT_EQ(selectedLine(), 2) << "the cleared line stays selected";
    EXPECT_FALSE(form->logic.hasEnded());

    // Escape sends IDCANCEL, the Exit button's identifier, so the tool ends with its not-saved
    // notice.
    type({VK_ESCAPE});
    ASSERT_TRUE(pumpUntil([&] { return form->logic.hasEnded(); }));
    EXPECT_FALSE(::IsWindowVisible(form->hwnd));
    EXPECT_EQ(machine.shown.back().text, "Your joystick settings were not saved");
    EXPECT_EQ(machine.shown.back().title, "Clatterbox Joystick");
    EXPECT_FALSE(readMapFile()) << "nothing is written";
}

TEST_F(DialogTest, TheMenuTogglesItsItemsFromTheKeyboard) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(pumpUntil([&] { return focus() == form->lstButtons; }));
    // Alt+O opens the menu, A picks "Automatically Scroll"; then D "Display Mapping Conflicts".
    type({'O'}, VK_MENU);
    type({'A'});
    // The flags are read from the tool's logic; the menu captions are checked afterwards.
    ASSERT_TRUE(pumpUntil([&] { return form->logic.blnAutoScroll; }));
    type({'O'}, VK_MENU);
    type({'D'});
    ASSERT_TRUE(pumpUntil([&] { return !form->logic.blnShowConflicts; }));

    MenuLine remap = menuLine(form->mnuOptions, form->mnuRemap);
    MenuLine scroll = menuLine(form->mnuOptions, form->mnuScroll);
    EXPECT_EQ(remap.caption, "&Display Mapping Conflicts? No");
    EXPECT_FALSE(remap.checked);
    EXPECT_EQ(scroll.caption, "&Automatically scroll? yes");
    EXPECT_TRUE(scroll.checked);

    // A click on an item sends its command as the keys did.
    ::SendMessageW(form->hwnd, WM_COMMAND, form->mnuScroll, 0);
    // SendMessageW is handled before it returns, so the new caption can be read at once without
    // pumping.
    scroll = menuLine(form->mnuOptions, form->mnuScroll);
    EXPECT_EQ(scroll.caption, "&Automatically scroll? no");
    EXPECT_FALSE(scroll.checked);
    EXPECT_FALSE(form->logic.blnAutoScroll);
}

TEST_F(DialogTest, JoystickMapsTheSelectedLineAndSaveWritesAFileTheGameReads) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(pumpUntil([&] { return focus() == form->lstButtons; }));
    // Down to "End level", button 3.
    type({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN});
    ASSERT_TRUE(pumpUntil([&] { return selectedLine() == 4; }));
    press(3);
    EXPECT_EQ(lineText(4), "End level: Button 3");
    EXPECT_EQ(selectedLine(), 4) << "the line stays selected while scrolling is off";

    // With scrolling on, the stick's right on "Neutralize bad items" moves on to "Wall Fusion".
    ::SendMessageW(form->hwnd, WM_COMMAND, form->mnuScroll, 0);
    // Scrolling is now on; one down moves from 4 to 5.
    type({VK_DOWN});
    ASSERT_TRUE(pumpUntil([&] { return selectedLine() == 5; }));
    moveStick(10000, 5000);
    moveStick(5000, 5000);
    EXPECT_EQ(lineText(5), "Neutralize bad items: Right");
    EXPECT_EQ(selectedLine(), 6);

    // Button 3 again on "Wall Fusion": the question, answered Yes, moves it.
    machine.answers = {MessageResult::Yes};
    press(3);
    ASSERT_EQ(machine.shown.size(), 2u);
    EXPECT_EQ(machine.shown[1].text, "You have already assigned button 3 to \"End level\". Would you like to assign "
                                     "button 3 to \"Wall Fusion\" instead? (You will have to remap \"End level\".)");
    EXPECT_EQ(machine.shown[1].buttons, MessageButtons::YesNo);
    EXPECT_EQ(lineText(6), "Wall Fusion: Button 3");
    EXPECT_EQ(lineText(4), "End level: not defined");
    EXPECT_EQ(selectedLine(), 7);

    // Alt+S is "&Save", which writes the file and ends the tool.
    type({'S'}, VK_MENU);
    ASSERT_TRUE(pumpUntil([&] { return form->logic.hasEnded(); }));
    EXPECT_EQ(machine.shown.back().text, "Joystick settings saved");
    EXPECT_EQ(machine.shown.back().icon, MessageIcon::None);
    EXPECT_EQ(form->logic.exitCode(), 0);
    EXPECT_EQ(readMapFile(), "-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n18\r\n2\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n");

    // The game reads it back as the tool showed it.
    const joymap::ReadResult read = joymap::readMapFile(plat::joinPath(machine.folder, joymap::kFileName));
    // The same two entries come back: kStickRight at index 5 and 2 at index 6, every other index
    // kNoInput.
    EXPECT_EQ(read.status, joymap::ReadStatus::Ok);
    joymap::Mapping expected;
    expected.fill(joymap::kNoInput);
    expected[5] = joymap::kStickRight;
    expected[6] = 2;
    EXPECT_EQ(read.values, expected);
}

// Answering the welcome Yes starts the joystick test, so a second notice follows and the tone
// loops.
TEST_F(DialogTest, StartsFromTheSavedFileAndWelcomeYesStartsTheTest) {
    ASSERT_TRUE(plat::writeFileAtomic(plat::joinPath(machine.folder, joymap::kFileName),
                                      "15\r\n16\r\n17\r\n18\r\n0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n-1\r\n"));
    ASSERT_TRUE(start(MessageResult::Yes));
    EXPECT_EQ(lineText(0), "Move up: Up");
    EXPECT_EQ(lineText(12), "Inventory Info: Button 9");
    EXPECT_EQ(lineText(13), "Current Time: not defined");
    ASSERT_GE(machine.shown.size(), 2u);
    EXPECT_TRUE(machine.shown[0].text.starts_with("Welcome to the Clatterbox joystick configuration."));
    EXPECT_TRUE(machine.shown[0].defaultNo);
    EXPECT_TRUE(machine.shown[1].text.starts_with("You have activated the joystick test feature."));
    EXPECT_TRUE(form->logic.toneLooping());

    // While the tone loops the stick is tested, not mapped; Alt+T stops the test.
    ::SendMessageW(form->lstButtons, LB_SETCURSEL, 13, 0);
    moveStick(5000, 0);
    EXPECT_EQ(lineText(13), "Current Time: not defined");
    type({'T'}, VK_MENU);
    ASSERT_TRUE(pumpUntil([&] { return !form->logic.toneLooping(); }));
    moveStick(5000, 5000);
    machine.answers = {MessageResult::No};
    moveStick(5000, 0);
    EXPECT_TRUE(machine.shown.back().text.starts_with("You have already assigned the up direction to \"Move up\"."));
    EXPECT_EQ(lineText(13), "Current Time: not defined") << "answered No";
}

TEST_F(DialogTest, ClosingTheWindowEndsWithoutSavingAndNoJoystickEndsAtStart) {
    ASSERT_TRUE(start());
    ::PostMessageW(form->hwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return form->logic.hasEnded(); }));
    EXPECT_EQ(machine.shown.back().text, "Your joystick settings were not saved");
    EXPECT_FALSE(readMapFile());

    // The first dialog is destroyed and the record cleared before a second start with no joystick,
    // which shows only the error and no welcome question.
    form.reset();
    machine.shown.clear();
    machine.sticks.attached = false;
    EXPECT_FALSE(start());
    ASSERT_EQ(machine.shown.size(), 1u);
    EXPECT_EQ(machine.shown[0].text, "Error. No joystick attached.");
    EXPECT_EQ(machine.shown[0].icon, MessageIcon::Critical);
    EXPECT_EQ(lineText(0), "Move up: not defined") << "the list is filled for a screen reader to find";
    EXPECT_NE(form->logic.exitCode(), 0);
}

}  // namespace
}  // namespace wintooltest
