"""The joystick tool as a screen reader meets it through AT-SPI: every control's role and
name, the focus on the function list, the fourteen functions as list items with their
mapping, and each message the tool shows, read and answered as a blind player would."""
import os
import shutil
import time
import unittest

import pyatspi

import atspi_session as a11y

TITLE = "Clatterbox Joystick Settings"
MESSAGE_TITLE = "Clatterbox Joystick"
LABELS = ["Move up", "Move down", "Move Left", "Move Right", "End level", "Neutralize bad items", "Wall Fusion",
          "Collect Experiment Pieces", "Drop oil slick", "Pause Game", "Score and Level Info",
          "Coins Left and Health Info", "Inventory Info", "Current Time"]
# The file the tool finds: the directions, buttons 1 to 9 and nothing for the time.
SAVED = [15, 16, 17, 18, 0, 1, 2, 3, 4, 5, 6, 7, 8, -1]
SAVED_TEXT = ["Up", "Down", "Left", "Right"] + [f"Button {n}" for n in range(1, 10)] + ["not defined"]
BUTTONS = [("Clear", "Clears the selected function"), ("Defaults", "Fills in the default buttons and directions"),
           ("Test", "Starts or stops the calibration test"), ("Save", "Saves the settings and closes"),
           ("Exit", "Closes without saving")]
PRELOAD = os.environ.get("CLATTERBOX_PAD_PRELOAD", "")


class JoystickTool(unittest.TestCase):
    def start_tool(self, with_pad):
        root = a11y.temp_folder(self)
        home = os.path.join(root, "home")
        os.makedirs(home)
        with open(os.path.join(home, "joystick.dat"), "w", newline="") as file:
            file.write("".join(f"{value}\r\n" for value in SAVED))
        for tone in ("tone1.wav", "tone2.wav"):
            shutil.copy(os.path.join(a11y.BIN, tone), home)
        self.home = home
        self.pad = os.path.join(root, "pad")
        open(self.pad, "w").close()
        env = dict(os.environ, CLATTERBOX_HOME=home, HOME=root, ALSOFT_DRIVERS="null", CLATTERBOX_TEST_PAD=self.pad)
        if with_pad:
            env["LD_PRELOAD"] = PRELOAD
        process = a11y.start(self, [os.path.join(a11y.BIN, "joystick")], env, os.path.join(root, "stderr.txt"))
        app = a11y.wait_for(lambda: a11y.application("joystick"), "the tool on the accessibility bus")
        return process, app

    def hold_buttons(self, *buttons):
        with open(self.pad, "w") as file:
            file.write(" ".join(str(b) for b in buttons))

    def window(self, app):
        return a11y.wait_for(lambda: a11y.find(app, pyatspi.ROLE_DIALOG, TITLE), "the window")

    def function_list(self, app):
        return a11y.wait_for(lambda: a11y.find(self.window(app), pyatspi.ROLE_LIST, "Joystick functions"),
                             "the function list")

    def message(self, app, text):
        """The message window showing text, its title checked, read as its screen reader reads it."""
        def showing():
            for role in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG):
                for dialog in a11y.descendants(app):
                    if dialog.getRole() == role and dialog.name != TITLE and text in a11y.shown_text(dialog):
                        return dialog
            return None
        dialog = a11y.wait_for(showing, f"the message {text[:50]!r}")
        self.assertIn(dialog.name, (MESSAGE_TITLE, "joystick"))
        self.assertEqual(dialog.description, text)
        return dialog

    def answer(self, dialog, button):
        control = a11y.find(dialog, pyatspi.ROLE_PUSH_BUTTON, button)
        self.assertIsNotNone(control, button)
        a11y.press(control)

    def check_controls(self, app):
        window = self.window(app)
        menu_bar = a11y.find(window, pyatspi.ROLE_MENU_BAR, "Menu")
        self.assertIsNotNone(menu_bar)
        self.assertIsNotNone(a11y.find(menu_bar, pyatspi.ROLE_MENU_ITEM, "Options"))
        for item in ("Display Mapping Conflicts? Yes", "Automatically Scroll? no"):
            self.assertIsNotNone(a11y.find(menu_bar, pyatspi.ROLE_MENU_ITEM, item), item)
        for name, description in BUTTONS:
            button = a11y.find(window, pyatspi.ROLE_PUSH_BUTTON, name)
            self.assertIsNotNone(button, name)
            self.assertEqual(button.description, description)
        functions = self.function_list(app)
        items = a11y.wait_for(lambda: [c.name for c in a11y.descendants(functions)
                                       if c.getRole() == pyatspi.ROLE_LIST_ITEM] or None, "the list's items")
        self.assertEqual(items, [f"{label}: {text}" for label, text in zip(LABELS, SAVED_TEXT)])

    def test_without_a_joystick_the_list_and_the_error_are_read(self):
        tool, app = self.start_tool(with_pad=False)
        alert = self.message(app, "Error. No joystick attached.")
        self.assertEqual(alert.getRole(), pyatspi.ROLE_ALERT)
        self.check_controls(app)
        self.answer(alert, "OK")
        self.assertEqual(tool.wait(timeout=20), 1)

    @unittest.skipUnless(PRELOAD, "no virtual joystick to attach")
    def test_with_a_joystick_every_message_and_the_focus(self):
        tool, app = self.start_tool(with_pad=True)
        welcome = self.message(app, "Welcome to the Clatterbox joystick configuration. Use your up or down arrow "
                               "to cycle through the options in the listbox, and press a button or direction on "
                               "your game controller to map that function. You may press enter on a function to "
                               "clear the button that is mapped to it. For joysticks (not game pads), it is "
                               "recommended that you execute the test option to ensure that it is calibrated "
                               "properly. If you do not do this, then the utility will think you are assigning "
                               "cardinal directions to game functions. Tab to yes and press enter now to execute "
                               "the test option.")
        self.check_controls(app)
        no = a11y.find(welcome, pyatspi.ROLE_PUSH_BUTTON, "No")
        a11y.wait_for(lambda: a11y.is_focused(no), "the keyboard on No, the welcome's default")
        self.answer(welcome, "No")

        functions = self.function_list(app)
        first = a11y.wait_for(lambda: next((c for c in a11y.descendants(functions) if a11y.is_focused(c)), None)
                              or (functions if a11y.is_focused(functions) else None), "the focus in the list")
        self.assertIn(first.name, ("Joystick functions", "Move up: Up"))

        # Button 4 is "Collect Experiment Pieces"'s: pressed on "Move up", it asks.
        self.hold_buttons(4)
        question = self.message(app, 'You have already assigned button 4 to "Collect Experiment Pieces". Would '
                                'you like to assign button 4 to "Move up" instead? (You will have to remap '
                                '"Collect Experiment Pieces".)')
        self.hold_buttons()
        time.sleep(0.2)
        self.answer(question, "No")

        a11y.press(a11y.find(self.window(app), pyatspi.ROLE_PUSH_BUTTON, "Test"))
        instructions = self.find_message_starting(app, "You have activated the joystick test feature.")
        self.answer(instructions, "OK")

        a11y.press(a11y.find(self.window(app), pyatspi.ROLE_PUSH_BUTTON, "Exit"))
        self.answer(self.message(app, "Your joystick settings were not saved"), "OK")
        self.assertEqual(tool.wait(timeout=20), 0)

    def find_message_starting(self, app, start):
        dialog = a11y.wait_for(lambda: next((d for d in a11y.descendants(app)
                                             if d.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)
                                             and d.name != TITLE and d.description.startswith(start)), None),
                               f"the message {start!r}")
        self.assertEqual(dialog.name, MESSAGE_TITLE)
        self.assertTrue(any(text.startswith(start) for text in a11y.shown_text(dialog)))
        return dialog


if __name__ == "__main__":
    a11y.start_display()
    a11y.announce_screen_reader()
    unittest.main()
