// The window as a screen reader and the keyboard meet it: accessible names, captions,
// tab order, the starting focus, the menu, the welcome question and the real message box.
#include "support/tool_fixture.h"

#include "platform/message/qt_message_box.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QKeySequence>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace tooltest {
namespace {

// Asks Qt's accessibility layer for the object's interface and reads its Name text. An object with
// no interface gives a fixed marker string instead of an empty name, so a failed comparison prints
// a readable value.
QString accessibleName(QObject* object) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Name) : QStringLiteral("<no accessible interface>");
}

// Reads the Name of each accessible child in index order. A null child is skipped rather than
// counted. An object with no interface gives an empty list, which never equals an expected
// non-empty list.
QStringList childNames(QObject* object) {
    QStringList names;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    if (!face) return names;
    for (int i = 0; i < face->childCount(); ++i)
        if (QAccessibleInterface* child = face->child(i)) names << child->text(QAccessible::Name);
    return names;
}

// The exact text of the welcome question, compared whole against the first recorded message, so
// any change in wording, spacing or punctuation in the program's text must be matched here.
const char* const kWelcome =
    "Welcome to the Clatterbox joystick configuration. Use your up or down arrow to cycle through the options in "
    "the listbox, and press a button or direction on your game controller to map that function. You may press "
    "enter on a function to clear the button that is mapped to it. For joysticks (not game pads), it is "
    "recommended that you execute the test option to ensure that it is calibrated properly. If you do not do "
    "this, then the utility will think you are assigning cardinal directions to game functions. Tab to yes and "
    "press enter now to execute the test option.";

// Names are checked as assistive technology reads them, not as widget texts; the visible captions
// with their ampersands are checked in the next test.
TEST_F(ToolTest, EveryControlHasAnAccessibleName) {
    ASSERT_TRUE(start());
    // Each control is paired with the name a screen reader must announce. These names carry no
    // mnemonic ampersand even where the caption has one, as with "Clear" here against "&Clear" at
    // 81.
    const std::pair<QObject*, const char*> controls[] = {
        {form.get(), "Clatterbox Joystick Settings"},
        {form->lstButtons, "Joystick functions"},
        {form->cmdClear, "Clear"},
        {form->cmdDefault, "Defaults"},
        {form->cmdTest, "Test"},
        {form->cmdSave, "Save"},
        {form->cmdExit, "Exit"},
        {form->mnuBar, "Menu"},
        {form->mnuOptions, "Options"},
    };
    for (const auto& [control, name] : controls) EXPECT_EQ(accessibleName(control), name);

    // The menu bar exposes exactly one child and the Options menu exactly two, in this order.
    // Their names are the item captions without the ampersand.
    EXPECT_EQ(childNames(form->mnuBar), QStringList{"Options"});
    EXPECT_EQ(childNames(form->mnuOptions),
              (QStringList{"Display Mapping Conflicts? Yes", "Automatically Scroll? no"}));
    // The option is toggled through the logic, not the menu, and the name read out must still
    // change, so the accessible text follows the caption rather than being fixed at start.
    logic().mnuRemapClick();
    EXPECT_EQ(childNames(form->mnuOptions).value(0), "Display Mapping Conflicts? No");

    // The list's lines are read as they show, and follow each assignment.
    logic().cmdDefaultClick();
    // After the defaults are loaded, each row is read as "function: assignment", for example "Move
    // up: Up".
    const QStringList lines = childNames(form->lstButtons);
    // On failure the whole list is printed, joined with " | ", to show what the rows did read.
    EXPECT_TRUE(lines.contains("Move up: Up")) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines.contains("Current Time: Button 10"));

    // Nothing that takes the focus is left without a name.
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        // Only widgets that can take the focus and are visible within the form are checked; hidden
        // or non-focusable children may stay nameless.
        if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(form.get())) continue;
        // The class name is printed so a failure points at the kind of widget left unnamed.
        EXPECT_FALSE(accessibleName(widget).isEmpty()) << widget->metaObject()->className();
    }
}

TEST_F(ToolTest, CaptionsTabOrderDefaultAndCancelButtons) {
    ASSERT_TRUE(start());
    EXPECT_EQ(form->windowTitle(), "Clatterbox Joystick Settings");
    EXPECT_EQ(form->cmdClear->text(), "&Clear");
    EXPECT_EQ(form->cmdDefault->text(), "&Defaults");
    EXPECT_EQ(form->cmdTest->text(), "&Test");
    EXPECT_EQ(form->cmdSave->text(), "&Save");
    EXPECT_EQ(form->cmdExit->text(), "E&xit");
    EXPECT_EQ(form->mnuOptions->title(), "&Options");
    EXPECT_TRUE(form->cmdClear->isDefault());
    // The underlined letters are Alt shortcuts of their buttons.
    const std::pair<QPushButton*, const char*> mnemonics[] = {
        {form->cmdClear, "Alt+C"}, {form->cmdDefault, "Alt+D"}, {form->cmdTest, "Alt+T"},
        {form->cmdSave, "Alt+S"},  {form->cmdExit, "Alt+X"},
    };
    // Qt derives each button's shortcut from the ampersand in its text, so "E&xit" gives Alt+X.
    // Comparing against a parsed QKeySequence checks that derivation rather than a stored string.
    for (const auto& [button, keys] : mnemonics) EXPECT_EQ(button->shortcut(), QKeySequence(QString::fromLatin1(keys)));

    // This is checked before any Tab is pressed, so it is the focus the window gives itself on
    // start.
    EXPECT_EQ(form->focusWidget(), form->lstButtons) << "the focus starts on the list";
    std::vector<QWidget*> order;
    QWidget* widget = form->lstButtons;
    // The loop walks the focus chain once round from the list back to itself and relies on Qt's
    // chain being circular to end. Widgets without Tab focus or not visible stay in the chain but
    // are left out of the order.
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(form.get())) order.push_back(widget);
        widget = widget->nextInFocusChain();
    } while (widget != form->lstButtons);
    const std::vector<QWidget*> expected{form->lstButtons, form->cmdClear, form->cmdDefault, form->cmdTest,
                                         form->cmdSave, form->cmdExit};
    // The exact cycle is the list and then the five buttons from Clear to Exit; the menu bar is
    // not in the Tab cycle.
    EXPECT_EQ(order, expected);
}

// Each menu item carries a logic flag, a check mark and a caption that spells out its state, and
// every trigger must change all three together.
TEST_F(ToolTest, MenuItemsToggleTheirFlagsAndCaptions) {
    ASSERT_TRUE(start());
    struct State {
        bool flag, checked;
        const char* caption;
    };
    // The flag is passed by value at each call, so it is read from the logic at that moment. The
    // caption is compared in full, ampersand included.
    const auto expect = [&](QAction* item, bool flag, const State& state) {
        EXPECT_EQ(flag, state.flag);
        EXPECT_EQ(item->isChecked(), state.checked);
        EXPECT_EQ(item->text(), state.caption);
    };
    // Starting state: conflicts shown and checked, automatic scrolling off and unchecked.
    expect(form->mnuRemap, logic().blnShowConflicts, {true, true, "&Display Mapping Conflicts? Yes"});
    expect(form->mnuScroll, logic().blnAutoScroll, {false, false, "&Automatically Scroll? no"});

    // Through the menu itself, as a click or the keyboard would.
    form->mnuRemap->trigger();
    form->mnuScroll->trigger();
    expect(form->mnuRemap, logic().blnShowConflicts, {false, false, "&Display Mapping Conflicts? No"});
    expect(form->mnuScroll, logic().blnAutoScroll, {true, true, "&Automatically scroll? yes"});
    // A second trigger of each item returns both to their starting state, so each toggle has just
    // two states.
    form->mnuRemap->trigger();
    form->mnuScroll->trigger();
    expect(form->mnuRemap, logic().blnShowConflicts, {true, true, "&Display Mapping Conflicts? Yes"});
    expect(form->mnuScroll, logic().blnAutoScroll, {false, false, "&Automatically scroll? no"});
}

TEST_F(ToolTest, WelcomeAsksWithNoAsDefaultAndYesStartsTheTest) {
    // The start is run once answering No and once answering Yes, each on a fresh form, so both
    // branches are seen from the beginning.
    for (const auto answer : {plat::MessageResult::No, plat::MessageResult::Yes}) {
        SCOPED_TRACE(answer == plat::MessageResult::Yes ? "Yes" : "No");
        // The fixture's message recorder survives between passes and must be cleared, or index 0
        // would still hold the first pass's welcome.
        machine.shown.clear();
        ASSERT_TRUE(start(answer));
        ASSERT_GE(machine.shown.size(), 1u);
        const Shown& welcome = machine.shown[0];
        EXPECT_EQ(welcome.text, kWelcome);
        EXPECT_EQ(welcome.title, "Clatterbox Joystick");
        EXPECT_EQ(welcome.buttons, plat::MessageButtons::YesNo);
        // No is the default answer, so pressing Enter on the question does not start the test.
        EXPECT_TRUE(welcome.defaultNo);
        const bool yes = answer == plat::MessageResult::Yes;
        // Yes starts the test at once, which shows as the tone looping and as a second message,
        // the test's instructions; No leaves both out.
        EXPECT_EQ(logic().toneLooping(), yes);
        EXPECT_EQ(machine.shown.size(), yes ? 2u : 1u) << "Yes shows the test's instructions";
        // The form is dropped so the next pass's start builds a new one.
        form.reset();
    }
}

TEST_F(ToolTest, ClosingTheWindowEndsWithoutSaving) {
    ASSERT_TRUE(start());
    // Loading the defaults first gives the window settings that a save could write, so the close
    // is tested with something to lose.
    logic().cmdDefaultClick();
    form->close();
    EXPECT_TRUE(logic().hasEnded());
    // The last message shown must be the not-saved notice, and readMapFile must find no map
    // written.
    EXPECT_EQ(machine.shown.back().text, "Your joystick settings were not saved");
    EXPECT_FALSE(readMapFile());
}

// The real message box, answered by a click from a timer while it waits.
TEST(RealMessageBox, ShowsTitleTextIconAndDefaultAndReturnsTheClick) {
    // Each case pairs the arguments given to showQtMessageBox with what the real box must show and
    // return. A click of NoButton means the timer presses the default button instead, as Enter
    // would.
    struct Case {
        QString title;
        plat::MessageIcon icon;
        plat::MessageButtons buttons;
        bool defaultNo;
        QMessageBox::StandardButton click;   // NoButton: press Enter
        QString shownTitle;
        QMessageBox::StandardButton expectedDefault;
        plat::MessageResult expected;
    };
    // The cases are: No as default answered by Enter gives No; Yes as default gives Yes; a click
    // on Yes wins over a No default; a Critical box with Ok; and an empty title, which the box
    // shows as "joystick".
    const Case cases[] = {
        {"Clatterbox Joystick", plat::MessageIcon::None, plat::MessageButtons::YesNo, true, QMessageBox::NoButton,
         "Clatterbox Joystick", QMessageBox::No, plat::MessageResult::No},
        {"Clatterbox Joystick", plat::MessageIcon::None, plat::MessageButtons::YesNo, false, QMessageBox::NoButton,
         "Clatterbox Joystick", QMessageBox::Yes, plat::MessageResult::Yes},
        {"Clatterbox Joystick", plat::MessageIcon::None, plat::MessageButtons::YesNo, true, QMessageBox::Yes,
         "Clatterbox Joystick", QMessageBox::No, plat::MessageResult::Yes},
        {"Clatterbox Joystick", plat::MessageIcon::Critical, plat::MessageButtons::Ok, false, QMessageBox::Ok,
         "Clatterbox Joystick", QMessageBox::Ok, plat::MessageResult::Ok},
        {"", plat::MessageIcon::None, plat::MessageButtons::Ok, false, QMessageBox::Ok, "joystick", QMessageBox::Ok,
         plat::MessageResult::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownTitle.toStdString());
        QString seenTitle, seenText;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        QMessageBox::StandardButton seenDefault = QMessageBox::NoButton;
        // A zero-delay timer fires only once an event loop runs, which here is the modal box's own
        // loop. The lambda therefore finds the box as the active modal widget, records what it
        // shows, and clicks to close it. If no box is found, it returns without clicking.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            seenTitle = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
            // A box with no default button leaves seenDefault as NoButton.
            if (QPushButton* button = box->defaultButton()) seenDefault = box->standardButton(button);
            if (c.click == QMessageBox::NoButton) {
                box->defaultButton()->click();   // what Enter presses
            } else {
                box->button(c.click)->click();
            }
        });
        // The call blocks in the box's loop until the timer's click closes it. The parent is null,
        // so the box has no owner window.
        const plat::MessageResult result =
            plat::showQtMessageBox("A question?", c.title, c.icon, c.buttons, c.defaultNo, nullptr);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(seenTitle, c.shownTitle);
        EXPECT_EQ(seenText, "A question?");
        EXPECT_EQ(seenIcon, c.icon == plat::MessageIcon::Critical ? QMessageBox::Critical : QMessageBox::NoIcon);
        // The default is compared only for Yes/No boxes; the Ok cases' expected default is not
        // checked.
        if (c.buttons == plat::MessageButtons::YesNo) {
            EXPECT_EQ(seenDefault, c.expectedDefault);
        }
    }
}

}  // namespace
}  // namespace tooltest
