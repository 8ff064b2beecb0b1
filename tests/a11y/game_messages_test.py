"""The game's messages as a blind player meets them: read by the screen reader in a
window of their own, said through speech-dispatcher, written on standard error, and the
game waiting until the player dismisses them."""
import os
import unittest

import pyatspi

import atspi_session as a11y

DAMAGED_MAPPING = ("Clatterbox", "An error has been detected with the joystick data. Please run the "
                   "Joystick Configuration Utility again")
MISSING_RECORDING = ("Error", "File explode not found. Please contact Brindle Games support")


def joystick_input_twice(home):
    with open(os.path.join(home, "joystick.dat"), "w", newline="") as file:
        file.write("15\r\n15\r\n" + "-1\r\n" * 12)


def recording_missing(home):
    os.remove(os.path.join(home, "explode.wav"))


class GameMessages(unittest.TestCase):
    def start_game(self, damage):
        root = a11y.temp_folder(self)
        home = os.path.join(root, "home")
        os.makedirs(home)
        for name in os.listdir(a11y.BIN):
            if name.endswith(".wav"):
                os.symlink(os.path.join(a11y.BIN, name), os.path.join(home, name))
        with open(os.path.join(home, "config.dat"), "w", newline="") as file:
            file.write('"tester"\r\n""\r\n""\r\n')
        damage(home)
        env = dict(os.environ, CLATTERBOX_HOME=home, HOME=root, XDG_CONFIG_HOME=os.path.join(root, "config"),
                   XDG_DATA_HOME=os.path.join(root, "data"), ALSOFT_DRIVERS="null", CLATTERBOX_OFFLINE="1")
        self.stderr_path = os.path.join(root, "stderr.txt")
        return a11y.start(self, [os.path.join(a11y.BIN, "clatterbox")], env, self.stderr_path)

    def test_each_message_is_read_spoken_written_and_waited_for(self):
        for damage, (title, text) in ((joystick_input_twice, DAMAGED_MAPPING),
                                      (recording_missing, MISSING_RECORDING)):
            with self.subTest(text):
                spoken = a11y.SpokenLog()
                game = self.start_game(damage)
                app = a11y.wait_for(lambda: a11y.application("clatterbox-message"), "the message window")
                dialog = a11y.wait_for(lambda: a11y.find(app, pyatspi.ROLE_ALERT), "the message as an alert")
                self.assertEqual(dialog.name, title)
                self.assertEqual(dialog.description, text)
                self.assertIn(text, a11y.shown_text(dialog))
                ok = a11y.find(dialog, pyatspi.ROLE_PUSH_BUTTON, "OK")
                self.assertIsNotNone(ok)
                a11y.wait_for(lambda: a11y.is_focused(ok), "the keyboard on OK")

                a11y.wait_for(lambda: text in spoken.text(), "the message said through speech-dispatcher")
                with open(self.stderr_path, encoding="utf-8") as file:
                    self.assertIn(f"{title}: {text}\n", file.read())
                self.assertIsNone(game.poll(), "the game ended before the message was dismissed")

                a11y.press(ok)
                self.assertEqual(game.wait(timeout=20), 0)
                self.assertIsNone(a11y.application("clatterbox-message"))


if __name__ == "__main__":
    a11y.start_display()
    a11y.announce_screen_reader()
    unittest.main()
