// The calibration test: a looping tone whose pan follows the stick's X axis and whose
// pitch follows its Y axis, and a beep that is loud with the stick exactly centred and
// quieter when it is near enough for the game.
#include "joystick/tool/setup.h"

#include "audio/soundfile.h"

#include <cmath>

namespace tool {
namespace {

const char* const kInstructions =
    "You have activated the joystick test feature. This should only be necessary for joysticks which you "
    "must calibrate, but can be used to test to make sure your joystick is working properly as well. When you "
    "exit this dialog, you will hear a sound looping. Its position from left to right tells you if the "
    "joystick is centered correctly on the x axis. If the sound is too far to the left, for example, you must "
    "adjust your joystick X axis to the right. If it is centered between the two speakers, the x axis is set "
    "correctly and you can then concentrate on the y axis. The pitch of the sound tells you if the y axis is "
    "set correctly. When the joystick is correctly calibrated, you will hear a loud beep sound. When the "
    "joystick is almost calibrated correctly (I.E. close enough that the game can utilize it), you will hear "
    "the center beep except at a lower volume. Click the test button again to stop the sound once you are "
    "done.";

constexpr int32_t kCentre = 5000;
constexpr uint32_t kMiddleRate = 22050;     // the tone's rate with the stick centred
constexpr int32_t kQuietBeep = -2000;       // hundredths of a decibel

bool within(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// The first of the tone's recordings that plays: a player's own, else the shipped one.
plat::SoundRef loadTone(plat::SoundDevice& sound, const std::vector<std::string>& folders, const char* name) {
    for (const plat::RecordingFile& file : plat::findRecordingFiles(folders, name)) {
        plat::WaveData wave;
        if (file.form == plat::RecordingForm::Scrambled || !readRecording(file, SoundChannels::MonoOrStereo, wave))
            continue;
        if (plat::SoundRef tone = sound.createBuffer(wave, plat::BufferKind::Plain, name)) return tone;
    }
    return nullptr;
}

}  // namespace

bool JoystickSetup::loadTones() {
    plat::SoundDevice* sound = m_machine.sound();
    if (!sound) return false;
    const std::vector<std::string> folders = m_machine.recordingFolders();
    objTone = loadTone(*sound, folders, "tone1");
    objBeep = loadTone(*sound, folders, "tone2");
    return objTone && objBeep;
}

void JoystickSetup::cmdTestClick() {
    if (!blnInstructionsShown) {
        blnInstructionsShown = true;
        message(kInstructions);
    }
    if (!objTone || !objBeep) return;
    if (toneLooping()) {
        stopTones();
    } else {
        objTone->play(true);
    }
    DirectXEvent8_DXCallback();
}

// The tone only ever plays looping, so playing means the test is running.
bool JoystickSetup::toneLooping() const { return objTone && objTone->isPlaying(); }

void JoystickSetup::calibrationStep() {
    if (!objTone || !objBeep) return;
    const int32_t x = udtJoyState.x;
    const int32_t y = udtJoyState.y;
    const int32_t pan = 2 * (x - kCentre);
    if (within(pan, -10000, 10000)) objTone->setPan(pan);
    const auto pitchOffset = static_cast<int32_t>(std::floor((y - kCentre) / 2.0));
    if (within(pitchOffset, -2500, 2500)) objTone->setFrequency(kMiddleRate + pitchOffset);

    if (!toneLooping()) return;
    if (within(x, 4950, 5050) && within(y, 4950, 5050)) {
        objBeep->setVolume(0);
        objBeep->play(true);
    } else if (!within(x, 4500, 5500) || !within(y, 4500, 5500)) {
        objBeep->stop();
        objBeep->setCurrentPosition(0);
    } else {
        objBeep->setVolume(kQuietBeep);
        objBeep->play(true);
    }
}

void JoystickSetup::stopTones() {
    for (const plat::SoundRef& sound : {objTone, objBeep}) {
        if (!sound) continue;
        sound->stop();
        sound->setCurrentPosition(0);
    }
}

}  // namespace tool
