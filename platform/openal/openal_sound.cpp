// The sound device on OpenAL Soft: buffers, duplicates, panning, 3D places, the listener.
//
// A positional buffer is one mono source placed in the field. A plain buffer is two
// sources, one fixed hard left and one hard right, each on one channel of the data,
// so that its pan is an exact gain per output channel: pan -10000 silences the right
// channel whatever panning law the OpenAL build uses between the speakers.
//
// With headphones (HRTF), a plain buffer's two sources play stereo data with the other
// side silent, on direct channels that bypass the HRTF, so its pan law stays exactly the
// speakers' one; and the field lies on the horizontal plane around the listener.
#include "platform/real.h"

#include "platform/openal/loopback_writer.h"
#include "platform/openal/sound_settings.h"
#include "platform/wake_signal.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

namespace plat {
namespace {

// Plenty of sources: every buffer and duplicate keeps its own for its whole life.
constexpr ALCint kMonoSources = 4096;

// Hundredths of a decibel as a linear gain; -10000 and below are silence.
float gainFromHundredthsDb(int32_t hundredthsDb) {
    if (hundredthsDb <= -10000) return 0.0f;
    if (hundredthsDb >= 0) return 1.0f;
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

struct AlSamples;
class OpenALBuffer;

// OpenAL Soft's source events: its event thread tells the program when the mixer stops a
// source. Older releases offer them as an experimental extension with other enum values
// and the same functions, which their headers do not declare.
struct AlEvents {
    using Callback = void (*)(ALenum type, ALuint object, ALuint param, ALsizei length, const ALchar* message,
                              void* user);
    using Control = void (*)(ALsizei count, const ALenum* types, ALboolean enable);
    using SetCallback = void (*)(Callback callback, void* user);

    Control control = nullptr;
    SetCallback setCallback = nullptr;
    ALenum sourceStateChanged = 0;

    // Those of the current context; empty when it has none.
    static AlEvents ofCurrentContext() {
        AlEvents events;
        if (alIsExtensionPresent("AL_SOFT_events")) events.sourceStateChanged = 0x19A5;
        else if (alIsExtensionPresent("AL_SOFTX_events")) events.sourceStateChanged = 0x1223;
        else return {};
        events.control = reinterpret_cast<Control>(alGetProcAddress("alEventControlSOFT"));
        events.setCallback = reinterpret_cast<SetCallback>(alGetProcAddress("alEventCallbackSOFT"));
        if (!events.control || !events.setCallback) return {};
        return events;
    }
};

// Called on OpenAL's event thread for every change of a source's state, the program's own
// plays and rewinds among them; a stop raises the signal, which wakes whatever sleeps on it.
void raiseEndSignal(ALenum, ALuint, ALuint state, ALsizei, const ALchar*, void* user) {
    if (state == AL_STOPPED) static_cast<WakeSignal*>(user)->raise();
}

// The device and its context; every buffer holds it so that it is closed last. It also
// knows every live recording and buffer, so that all of them can be made again on a
// new device when the old one is lost.
class AlContext {
public:
    using Clock = std::chrono::steady_clock;

    AlContext(ALCdevice* device, ALCcontext* context, bool loopback)
        : m_device(device), m_context(context), m_loopback(loopback) {
        measureMixAhead();
        listenForEnds();
    }
    ~AlContext() {
        close();   // joins OpenAL's event thread, the signal's only raiser
    }
    AlContext(const AlContext&) = delete;
    AlContext& operator=(const AlContext&) = delete;

    // AL calls address the current context; several devices may be open in one process.
    // The context is also made the calling thread's own where OpenAL offers that: an AL
    // call then finds it without taking OpenAL's global lock.
    void makeCurrent() const {
        if (alcGetCurrentContext() == m_context) return;
        alcMakeContextCurrent(m_context);
        if (const auto setThreadContext = threadContextSetter()) setThreadContext(m_context);
    }
    ALCdevice* device() const { return m_device; }
    bool loopback() const { return m_loopback; }

    void enrol(AlSamples* samples) { m_samples.push_back(samples); }
    void leave(AlSamples* samples) { std::erase(m_samples, samples); }
    void enrol(OpenALBuffer* buffer) { m_buffers.push_back(buffer); }
    void leave(OpenALBuffer* buffer) {
        std::erase(m_buffers, buffer);
        std::erase(m_asked, buffer);
    }

    void setListener(const std::array<float, 3>& place) {
        m_listener = place;
        makeCurrent();
        const std::array<float, 3> at = toAl(place);
        alListener3f(AL_POSITION, at[0], at[1], at[2]);
    }

    // A point of the field in OpenAL's space. The field is x to the right, y down the
    // field, z ahead (left-handed); OpenAL's space is right-handed with -z ahead. Through
    // speakers the field stands upright in front of the listener, as it always has: y is
    // height. Through headphones the HRTF renders height and front/back, so the field
    // lies flat around the listener: north (-y) ahead, south behind, east to the right.
    std::array<float, 3> toAl(const std::array<float, 3>& field) const {
        if (m_headphones) return {field[0], field[2], field[1]};
        return {field[0], field[1], -field[2]};
    }
    bool headphoneLayout() const { return m_headphones; }
    // The volume of each kind of sound, on top of every buffer's own.
    float kindGain(SoundKind kind) const { return m_kindGains[static_cast<size_t>(kind)]; }
    void setKindGain(SoundKind kind, float gain);

    // Moves everything onto a new device and context.
    void replace(ALCdevice* device, ALCcontext* context, bool loopback);
    // Lays the sounds out for headphones or for speakers, each where it stood.
    void relayout(bool headphones);

    // A one-shot played, or found playing: the program may wait for its end.
    // Each buffer is listed once: it marks itself when it is first asked about.
    void asked(const OpenALBuffer* buffer) { m_asked.push_back(buffer); }
    // The earliest moment the mixer may find one of them at its end (now for one that has
    // ended since: the program has not seen it end); forgets them. A caller whose wait
    // also wakes on endSignal() arms the signal first and learns of an end from it; it
    // gets the latest moment one of them can end instead, a guard against a lost signal.
    Clock::time_point takeWatchedEnd(bool wakesOnEndSignal);

    // Raised once a source has stopped (the mixer ending a one-shot); null while the
    // signal is not armed.
    const WakeSignal* endSignal() const { return m_armed ? &m_endSignal : nullptr; }
    // After the wait: source events cost the program's own plays and stops a wake-up of
    // OpenAL's event thread each, so they are asked for only while the program sleeps.
    void disarmEndSignal();

private:
    // How far ahead of the output the mixer may be: the device's own latency and three of
    // its periods (it mixes a whole period at a time, and may catch up on a late one).
    void measureMixAhead() {
        ALCint refresh = 0;
        alcGetIntegerv(m_device, ALC_REFRESH, 1, &refresh);
        const double period = refresh > 0 ? 1.0 / refresh : 0.025;
        ALCint64SOFT latencyNs = 0;
        if (alcIsExtensionPresent(m_device, "ALC_SOFT_device_clock")) {
            static const auto latency = reinterpret_cast<LPALCGETINTEGER64VSOFT>(
                alcGetProcAddress(nullptr, "alcGetInteger64vSOFT"));
            if (latency) latency(m_device, ALC_DEVICE_LATENCY_SOFT, 1, &latencyNs);
        }
        const double seconds = 3 * period + std::max<double>(latencyNs, 0) / 1e9 + 0.001;
        m_mixAhead = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }

    // Has the context's event thread raise the end signal when a source stops, while the
    // source events are asked for: a one-shot at its end (or the program's own stop).
    void listenForEnds() {
        m_events = {};
        m_armed = false;
        if (!m_endSignal.usable()) return;
        makeCurrent();
        const AlEvents events = AlEvents::ofCurrentContext();
        if (!events.control) return;
        alGetError();
        events.setCallback(raiseEndSignal, &m_endSignal);
        if (alGetError() == AL_NO_ERROR) m_events = events;
    }
    void armEndSignal() {
        if (m_armed || !m_events.control) return;
        makeCurrent();
        m_events.control(1, &m_events.sourceStateChanged, AL_TRUE);
        m_armed = true;
    }

    static PFNALCSETTHREADCONTEXTPROC threadContextSetter() {
        static const auto setter = alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")
            ? reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"))
            : nullptr;
        return setter;
    }

    void close() {
        if (alcGetCurrentContext() == m_context) {
            if (const auto setThreadContext = threadContextSetter()) setThreadContext(nullptr);
            alcMakeContextCurrent(nullptr);
        }
        alcDestroyContext(m_context);
        alcCloseDevice(m_device);
    }

    ALCdevice* m_device;
    ALCcontext* m_context;
    bool m_loopback;
    std::vector<AlSamples*> m_samples;
    std::vector<OpenALBuffer*> m_buffers;
    std::array<float, 3> m_listener{};
    Clock::duration m_mixAhead{};
    std::vector<const OpenALBuffer*> m_asked;
    WakeSignal m_endSignal;     // raised from OpenAL's event thread
    AlEvents m_events;          // the context's source events, when it has them
    bool m_armed = false;       // asked for now
    bool m_headphones = false;
    std::array<float, 3> m_kindGains{1.0f, 1.0f, 1.0f};
};

// An AL buffer of mono or stereo data; 0 on failure.
ALuint uploadData(const void* data, size_t bytes, uint16_t bits, uint32_t rate, bool stereo) {
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    const ALenum format = stereo ? (bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16)
                                 : (bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16);
    alBufferData(buffer, format, data, static_cast<ALsizei>(bytes), static_cast<ALsizei>(rate));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

ALuint uploadMono(const std::vector<uint8_t>& data, uint16_t bits, uint32_t rate) {
    return uploadData(data.data(), data.size(), bits, rate, false);
}

// One channel as stereo data with the other side silent (side 0 left, 1 right).
ALuint uploadOneSide(const std::vector<uint8_t>& mono, uint16_t bits, uint32_t rate, int side) {
    const size_t bytesPerSample = bits / 8;
    const size_t frames = mono.size() / bytesPerSample;
    // Silence is 0 in 16-bit data and 128 in unsigned 8-bit data.
    std::vector<uint8_t> stereo(frames * 2 * bytesPerSample, bits == 8 ? 0x80 : 0);
    for (size_t f = 0; f < frames; ++f)
        std::memcpy(&stereo[(2 * f + side) * bytesPerSample], &mono[f * bytesPerSample], bytesPerSample);
    return uploadData(stereo.data(), stereo.size(), bits, rate, true);
}

// The samples of one recording in AL buffers, shared by a buffer and its duplicates.
// Mono data is one AL buffer used for both sides; stereo data of a plain buffer is
// split into one AL buffer per channel. The data stays here too, for a new device.
struct AlSamples {
    std::shared_ptr<AlContext> context;
    bool plain = false;         // a plain buffer's samples (with headphones: one AL buffer per side)
    ALuint left = 0;
    ALuint right = 0;
    uint32_t rate = 0;          // the recording's own samples per second
    uint16_t blockAlign = 0;    // bytes per frame of the recording as given
    uint32_t frames = 0;
    uint16_t bits = 16;
    std::vector<uint8_t> leftData, rightData;   // rightData empty: one buffer for both

    explicit AlSamples(std::shared_ptr<AlContext> owner) : context(std::move(owner)) { context->enrol(this); }
    ~AlSamples() {
        context->leave(this);
        context->makeCurrent();
        release();
    }
    AlSamples(const AlSamples&) = delete;
    AlSamples& operator=(const AlSamples&) = delete;

    // Puts the data into AL buffers of the current context; false when the device refuses it.
    bool upload() {
        const std::vector<uint8_t>& rightSide = rightData.empty() ? leftData : rightData;
        if (plain && context->headphoneLayout()) {
            left = uploadOneSide(leftData, bits, rate, 0);
            right = left == 0 ? 0 : uploadOneSide(rightSide, bits, rate, 1);
            return right != 0;
        }
        left = right = uploadMono(leftData, bits, rate);
        if (left == 0) return false;
        if (!rightData.empty()) {
            right = uploadMono(rightData, bits, rate);
            if (right == 0) return false;
        }
        return true;
    }

    void release() {
        if (right != left && right != 0) alDeleteBuffers(1, &right);
        if (left != 0) alDeleteBuffers(1, &left);
        left = right = 0;
    }
};

class OpenALBuffer final : public SoundBuffer {
public:
    OpenALBuffer(std::shared_ptr<AlSamples> samples, BufferKind kind, std::string name)
        : m_samples(std::move(samples)), m_kind(kind), m_name(std::move(name)),
          m_frequency(m_samples->rate) {
        m_samples->context->enrol(this);
    }

    ~OpenALBuffer() override {
        m_samples->context->leave(this);
        if (m_sourceCount == 0) return;
        m_samples->context->makeCurrent();
        alSourceStopv(m_sourceCount, m_sources.data());
        alDeleteSources(m_sourceCount, m_sources.data());
    }

    // Before the device goes: remembers where the buffer stands and lets its sources go.
    void forgetSources() {
        if (m_sourceCount == 0) return;
        ALint offset = 0, state = AL_STOPPED;
        alGetSourcei(m_sources[0], AL_SAMPLE_OFFSET, &offset);
        alGetSourcei(m_sources[0], AL_SOURCE_STATE, &state);
        m_savedOffset = offset;
        m_savedPlaying = state == AL_PLAYING;
        alSourceStopv(m_sourceCount, m_sources.data());
        alDeleteSources(m_sourceCount, m_sources.data());
        m_sourceCount = 0;
    }

    // On a new device: the same sources and settings; a looping buffer plays on from its
    // start, a paused one keeps its place, a one-shot is over. With `inPlace` (the same
    // device, laid out anew) everything goes on exactly where it stood.
    void restore(bool inPlace = false) {
        if (!createSources()) return;
        const bool resume = inPlace ? m_savedPlaying : m_looping && m_started;
        if ((inPlace || !resume) && m_savedOffset > 0 && uint32_t(m_savedOffset) < m_samples->frames) {
            for (ALsizei i = 0; i < m_sourceCount; ++i) alSourcei(m_sources[i], AL_SAMPLE_OFFSET, m_savedOffset);
        }
        if (resume) play(m_looping);
        m_savedOffset = 0;
        m_savedPlaying = false;
    }

    // Makes the sources; false when the device has none left.
    bool createSources() {
        m_samples->context->makeCurrent();
        const ALsizei count = m_kind == BufferKind::Plain ? 2 : 1;
        alGetError();
        alGenSources(count, m_sources.data());
        if (alGetError() != AL_NO_ERROR) return false;
        m_sourceCount = count;
        m_applied = {};
        if (m_kind == BufferKind::Plain) {
            const std::array<ALuint, 2> buffers{m_samples->left, m_samples->right};
            for (int side = 0; side < 2; ++side) {
                const ALuint source = m_sources[side];
                alSourcei(source, AL_BUFFER, static_cast<ALint>(buffers[side]));
                alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
                alSource3f(source, AL_POSITION, side == 0 ? -1.0f : 1.0f, 0.0f, 0.0f);
                alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
                // Stereo data (with headphones) goes straight to the output's channels,
                // past the HRTF; mono data is not affected.
                if (hasDirectChannels()) alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
            }
        } else {
            alSourcei(m_sources[0], AL_BUFFER, static_cast<ALint>(m_samples->left));
            alSourcef(m_sources[0], AL_ROLLOFF_FACTOR, 1.0f);
        }
        applyGains();
        applyPitch();
        applyPlace();
        applyMinDistance();
        return alGetError() == AL_NO_ERROR;
    }

    // A new buffer on the same samples with this one's settings, stopped at the start.
    std::shared_ptr<OpenALBuffer> duplicate() const {
        auto copy = std::make_shared<OpenALBuffer>(m_samples, m_kind, m_name);
        copy->m_volume = m_volume;
        copy->m_pan = m_pan;
        copy->m_frequency = m_frequency;
        copy->m_position = m_position;
        copy->m_minDistance = m_minDistance;
        copy->m_soundKind = m_soundKind;
        if (!copy->createSources()) return nullptr;
        return copy;
    }

    // A one-shot started may be waited on, in its slot, by a later pass.
    void play(bool looping) override {
        if (!looping) watch();
        const bool mayBePlaying = m_started;   // stopped by us or never played: it is not
        m_looping = looping;
        m_started = true;
        m_samples->context->makeCurrent();
        if (m_applied.looping != looping) {
            for (ALsizei i = 0; i < m_sourceCount; ++i)
                alSourcei(m_sources[i], AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
            m_applied.looping = looping;
        }
        // Play on a playing source would restart it; a playing buffer only changes its looping.
        if (!mayBePlaying || sourceState() != AL_PLAYING) alSourcePlayv(m_sourceCount, m_sources.data());
    }

    void stop() override {
        m_started = false;
        m_samples->context->makeCurrent();
        alSourcePausev(m_sourceCount, m_sources.data());
    }

    void setCurrentPosition(uint32_t byteOffset) override {
        m_samples->context->makeCurrent();
        uint32_t frame = byteOffset / m_samples->blockAlign;
        if (frame >= m_samples->frames) frame = m_samples->frames - 1;
        for (ALsizei i = 0; i < m_sourceCount; ++i)
            alSourcei(m_sources[i], AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
    }

    // The waiting yield wakes in time for the end of a one-shot found playing.
    bool isPlaying() const override {
        const bool playing = sourceState() == AL_PLAYING;
        if (playing && !m_looping) watch();
        return playing;
    }

    // A one-shot played and not stopped: the seconds it has left at its pace, none once it
    // has ended. Empty for a looping or stopped one.
    std::optional<double> secondsLeft() const {
        if (m_looping || !m_started || m_sourceCount == 0) return std::nullopt;
        if (sourceState() != AL_PLAYING) return 0.0;
        ALint offset = 0;
        alGetSourcei(m_sources[0], AL_SAMPLE_OFFSET, &offset);
        return std::max<double>(0, double(m_samples->frames) - offset) / clampedHz();
    }
    void unwatch() const { m_watched = false; }   // the context has forgotten it

    void setVolume(int32_t hundredthsDb) override {
        m_volume = std::clamp<int32_t>(hundredthsDb, -10000, 0);
        applyGains();
    }
    int32_t volume() const override { return m_volume; }

    void setPan(int32_t pan) override {
        m_pan = std::clamp<int32_t>(pan, -10000, 10000);
        applyGains();
    }
    int32_t pan() const override { return m_pan; }

    // 0 restores the recording's own rate.
    void setFrequency(uint32_t hz) override {
        m_frequency = hz == 0 ? m_samples->rate : hz;
        applyPitch();
    }
    uint32_t frequency() const override { return m_frequency; }

    void setPosition(float x, float y, float z) override {
        m_position = {x, y, z};
        applyPlace();
    }

    void setMinDistance(float distance) override {
        m_minDistance = std::max(distance, 0.001f);
        applyMinDistance();
    }

    const std::string& name() const override { return m_name; }

    void setSoundKind(SoundKind kind) override {
        m_soundKind = kind;
        applyGains();
    }
    SoundKind soundKind() const override { return m_soundKind; }

    // Called when the volume of its kind changes.
    void applyKindGain() { applyGains(); }

private:
    // The apply functions below tell the sources only what changed: the game sets the
    // same place, volume and pitch again on many passes, and every AL call that changes a
    // playing source hands the mixer a new set of properties.

    // Pan attenuates the far channel in hundredths of a decibel, as volume does both.
    void applyGains() {
        const float gain = gainFromHundredthsDb(m_volume) * m_samples->context->kindGain(m_soundKind);
        if (m_kind == BufferKind::Plain) {
            const float left = m_pan > 0 ? gainFromHundredthsDb(-m_pan) : 1.0f;
            const float right = m_pan < 0 ? gainFromHundredthsDb(m_pan) : 1.0f;
            applyGain(0, gain * left);
            applyGain(1, gain * right);
        } else {
            applyGain(0, gain);
        }
    }

    void applyGain(int source, float gain) {
        if (source >= m_sourceCount || m_applied.gain[source] == gain) return;
        m_samples->context->makeCurrent();
        alSourcef(m_sources[source], AL_GAIN, gain);
        m_applied.gain[source] = gain;
    }

    void watch() const {
        if (m_watched) return;
        m_watched = true;
        m_samples->context->asked(this);
    }

    ALint sourceState() const {
        m_samples->context->makeCurrent();
        ALint state = AL_STOPPED;
        alGetSourcei(m_sources[0], AL_SOURCE_STATE, &state);
        return state;
    }

    double clampedHz() const { return std::clamp<double>(m_frequency, 100.0, 200000.0); }

    void applyPitch() {
        const double hz = clampedHz();
        const float pitch = static_cast<float>(hz / m_samples->rate);
        if (m_sourceCount == 0 || m_applied.pitch == pitch) return;
        m_samples->context->makeCurrent();
        for (ALsizei i = 0; i < m_sourceCount; ++i) alSourcef(m_sources[i], AL_PITCH, pitch);
        m_applied.pitch = pitch;
    }

    void applyPlace() {
        if (m_kind != BufferKind::Positional || m_sourceCount == 0 || m_applied.place == m_position) return;
        m_samples->context->makeCurrent();
        const std::array<float, 3> at = m_samples->context->toAl(m_position);
        alSource3f(m_sources[0], AL_POSITION, at[0], at[1], at[2]);
        m_applied.place = m_position;
    }

    static bool hasDirectChannels() {
        static const bool present = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
        return present;
    }

    void applyMinDistance() {
        if (m_kind != BufferKind::Positional || m_sourceCount == 0 || m_applied.minDistance == m_minDistance) return;
        m_samples->context->makeCurrent();
        alSourcef(m_sources[0], AL_REFERENCE_DISTANCE, m_minDistance);
        m_applied.minDistance = m_minDistance;
    }

    // What the sources were last told; negative or empty: not told yet.
    struct Applied {
        std::array<float, 2> gain{-1.0f, -1.0f};
        float pitch = -1.0f;
        std::optional<bool> looping;
        std::optional<std::array<float, 3>> place;
        float minDistance = -1.0f;
    };

    std::shared_ptr<AlSamples> m_samples;
    BufferKind m_kind;
    std::string m_name;
    std::array<ALuint, 2> m_sources{};
    ALsizei m_sourceCount = 0;
    int32_t m_volume = 0;
    int32_t m_pan = 0;
    uint32_t m_frequency;
    std::array<float, 3> m_position{};
    float m_minDistance = 1.0f;
    SoundKind m_soundKind = SoundKind::Speech;
    bool m_looping = false;     // as last played
    bool m_started = false;     // played and not stopped since
    Applied m_applied;
    ALint m_savedOffset = 0;    // where it stood when the device went
    bool m_savedPlaying = false;   // and whether it was playing then
    mutable bool m_watched = false; // listed with the context since the last waiting yield
};

// The mixer runs ahead of what is heard and in whole periods, so it may find an end
// sooner than the time left says, or later, by as much as m_mixAhead.
AlContext::Clock::time_point AlContext::takeWatchedEnd(bool wakesOnEndSignal) {
    Clock::time_point end = Clock::time_point::max();
    const bool signalled = wakesOnEndSignal && m_events.control;
    if (signalled) armEndSignal();   // before the looks below: an end after them is told
    if (m_asked.empty()) return end;
    makeCurrent();
    const Clock::time_point now = Clock::now();
    for (const OpenALBuffer* buffer : m_asked) {
        buffer->unwatch();
        const std::optional<double> left = buffer->secondsLeft();
        if (!left) continue;
        if (*left <= 0) {
            end = now;
            continue;
        }
        const auto duration = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*left));
        end = std::min(end, signalled ? now + duration + m_mixAhead : now + duration - m_mixAhead);
    }
    m_asked.clear();
    return end;
}

void AlContext::disarmEndSignal() {
    if (!m_armed) return;
    makeCurrent();
    m_events.control(1, &m_events.sourceStateChanged, AL_FALSE);
    m_armed = false;
    m_endSignal.clear();
}

void AlContext::setKindGain(SoundKind kind, float gain) {
    m_kindGains[static_cast<size_t>(kind)] = gain;
    for (OpenALBuffer* buffer : m_buffers) {
        if (buffer->soundKind() == kind) buffer->applyKindGain();
    }
}

void AlContext::replace(ALCdevice* device, ALCcontext* context, bool loopback) {
    makeCurrent();
    for (OpenALBuffer* buffer : m_buffers) buffer->forgetSources();
    for (AlSamples* samples : m_samples) samples->release();
    close();
    m_device = device;
    m_context = context;
    m_loopback = loopback;
    measureMixAhead();
    listenForEnds();
    makeCurrent();
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    setListener(m_listener);
    for (AlSamples* samples : m_samples) samples->upload();
    for (OpenALBuffer* buffer : m_buffers) buffer->restore();
}

void AlContext::relayout(bool headphones) {
    if (headphones == m_headphones) return;
    makeCurrent();
    for (OpenALBuffer* buffer : m_buffers) buffer->forgetSources();
    for (AlSamples* samples : m_samples) samples->release();
    m_headphones = headphones;
    setListener(m_listener);
    for (AlSamples* samples : m_samples) samples->upload();
    for (OpenALBuffer* buffer : m_buffers) buffer->restore(true);
}

// One channel of interleaved PCM frames, or both averaged into one.
std::vector<uint8_t> extractChannel(const uint8_t* data, uint32_t frames, uint16_t bits,
                                    int channel /* 0 left, 1 right, -1 average */) {
    const size_t bytesPerSample = bits / 8;
    std::vector<uint8_t> out(frames * bytesPerSample);
    for (uint32_t f = 0; f < frames; ++f) {
        const uint8_t* frame = data + f * 2 * bytesPerSample;
        if (bits == 8) {
            out[f] = channel < 0 ? static_cast<uint8_t>((frame[0] + frame[1] + 1) / 2) : frame[channel];
        } else {
            int16_t left, right;
            std::memcpy(&left, frame, 2);
            std::memcpy(&right, frame + 2, 2);
            const int16_t value = channel < 0 ? static_cast<int16_t>((left + right) / 2)
                                              : (channel == 0 ? left : right);
            std::memcpy(&out[f * 2], &value, 2);
        }
    }
    return out;
}

// An output as opened: its device and context, and the rate it mixes at.
struct Output {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    int rate = 44100;
};

std::vector<ALCint> contextAttributes(const SoundOptions& options, bool loopback, int rate, ALCdevice* device);
std::optional<Output> openOutput(const SoundOptions& options, bool loopback);

class OpenALDevice final : public OpenALSound {
public:
    OpenALDevice(std::shared_ptr<AlContext> context, SoundOptions options, int rate)
        : m_context(std::move(context)), m_options(std::move(options)), m_rate(rate),
          m_wantsDevice(!m_options.loopback) {}

    ~OpenALDevice() override { m_writer.reset(); }

    // Picks up the HRTF state the device actually started with.
    void readHeadphoneState() {
        ALCint hrtf = ALC_FALSE;
        if (alcIsExtensionPresent(m_context->device(), "ALC_SOFT_HRTF"))
            alcGetIntegerv(m_context->device(), ALC_HRTF_SOFT, 1, &hrtf);
        m_headphones = hrtf == ALC_TRUE;
        m_context->relayout(m_headphones);
    }

    // Plays the loopback device into the fallback file; false when the file cannot be made.
    bool startWriter() {
        static const auto renderSamples =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!renderSamples) return false;
        std::shared_ptr<AlContext> context = m_context;
        m_writer = LoopbackWriter::start(m_options.fallbackFile, m_rate, m_options.fallbackSeconds,
                                         [context](float* stereo, size_t frames) {
            renderSamples(context->device(), stereo, static_cast<ALCsizei>(frames));
        });
        return m_writer != nullptr;
    }

    SoundRef createBuffer(const WaveData& wave, BufferKind kind, std::string_view name) override {
        const WaveFormat& format = wave.format;
        if (format.formatTag != 1 || (format.channels != 1 && format.channels != 2) ||
            (format.bitsPerSample != 8 && format.bitsPerSample != 16) || format.samplesPerSec == 0)
            return nullptr;
        const uint16_t blockAlign = static_cast<uint16_t>(format.channels * format.bitsPerSample / 8);
        const size_t available = std::min<size_t>(wave.length, wave.bytes.size());
        const uint32_t frames = static_cast<uint32_t>(available / blockAlign);
        if (frames == 0) return nullptr;

        m_context->makeCurrent();
        auto samples = std::make_shared<AlSamples>(m_context);
        samples->rate = format.samplesPerSec;
        samples->blockAlign = blockAlign;
        samples->frames = frames;
        samples->bits = format.bitsPerSample;
        samples->plain = kind == BufferKind::Plain;
        const size_t monoBytes = size_t(frames) * (samples->bits / 8);
        if (format.channels == 1) {
            samples->leftData.assign(wave.bytes.begin(), wave.bytes.begin() + monoBytes);
        } else if (kind == BufferKind::Positional) {
            // A point in the field has one voice: stereo data is mixed down to mono.
            samples->leftData = extractChannel(wave.bytes.data(), frames, samples->bits, -1);
        } else {
            samples->leftData = extractChannel(wave.bytes.data(), frames, samples->bits, 0);
            samples->rightData = extractChannel(wave.bytes.data(), frames, samples->bits, 1);
        }
        if (!samples->upload()) return nullptr;
        auto buffer = std::make_shared<OpenALBuffer>(std::move(samples), kind, std::string(name));
        if (!buffer->createSources()) return nullptr;
        return buffer;
    }

    SoundRef duplicate(const SoundBuffer& source) override {
        const auto* buffer = dynamic_cast<const OpenALBuffer*>(&source);
        if (!buffer) return nullptr;
        return buffer->duplicate();
    }

    void setListenerPosition(float x, float y, float z) override { m_context->setListener({x, y, z}); }

    void setKindVolume(SoundKind kind, int32_t hundredthsDb) override {
        m_context->setKindGain(kind, gainFromHundredthsDb(hundredthsDb));
    }

    std::chrono::steady_clock::time_point takeWatchedEnd(bool wakesOnEndSignal) override {
        return m_context->takeWatchedEnd(wakesOnEndSignal);
    }
    const WakeSignal* endSignal() const override { return m_context->endSignal(); }
    void disarmEndSignal() override { m_context->disarmEndSignal(); }

    bool setHeadphoneMode(bool on) override {
        ALCdevice* device = m_context->device();
        if (!alcIsExtensionPresent(device, "ALC_SOFT_HRTF")) return !on;
        auto reset = reinterpret_cast<LPALCRESETDEVICESOFT>(alcGetProcAddress(device, "alcResetDeviceSOFT"));
        if (!reset) return !on;
        m_options.headphones = on;
        const auto attributes = contextAttributes(m_options, m_context->loopback(), m_rate, device);
        {
            // The file's writer does not mix while the device changes its rendering.
            std::unique_lock<std::mutex> hold;
            if (m_writer) hold = std::unique_lock<std::mutex>(m_writer->renderLock());
            reset(device, attributes.data());
        }
        readHeadphoneState();
        return m_headphones == on;
    }

    std::vector<float> render(size_t frames) override {
        if (!m_context->loopback() || m_writer) return {};
        static const auto renderSamples =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        std::vector<float> out(frames * 2);
        if (renderSamples) renderSamples(m_context->device(), out.data(), static_cast<ALCsizei>(frames));
        return out;
    }

    int outputRate() const override { return m_rate; }
    bool headphoneMode() const override { return m_headphones; }
    std::string outputFile() const override { return m_writer ? m_writer->path() : std::string(); }

    bool keepConnected() override {
        if (m_writer) return false;
        if (m_context->loopback()) return true;
        ALCdevice* device = m_context->device();
        ALCint connected = ALC_TRUE;
        if (alcIsExtensionPresent(device, "ALC_EXT_disconnect")) alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
        if (connected == ALC_TRUE) return true;
        // Lost: open it again, or the fallback file; while neither opens, it is tried again later.
        const bool back = reopen();
        if (m_writer) {
            std::fprintf(stderr, "%s: the sound device was lost; the sound is written to %s\n",
                         programName(), m_writer->path().c_str());
        } else if (back) {
            std::fprintf(stderr, "%s: the sound device was lost and is open again\n", programName());
        } else if (!m_lostReported) {
            std::fprintf(stderr, "%s: the sound device was lost\n", programName());
        }
        m_lostReported = !back;
        return back && !m_writer;
    }

    bool reopen() override {
        m_writer.reset();
        std::optional<Output> output = openOutput(m_options, !m_wantsDevice);
        bool toFile = false;
        if (!output && m_wantsDevice && !m_options.fallbackFile.empty()) {
            output = openOutput(m_options, true);
            toFile = output.has_value();
        }
        if (!output) return false;
        m_context->replace(output->device, output->context, output->loopback);
        m_rate = output->rate;
        readHeadphoneState();
        return !toFile || startWriter();
    }

private:
    std::shared_ptr<AlContext> m_context;
    SoundOptions m_options;
    int m_rate;
    bool m_wantsDevice;                       // a playing device, not a loopback one, was asked for
    bool m_headphones = false;
    bool m_lostReported = false;
    std::unique_ptr<LoopbackWriter> m_writer;  // the fallback file, when it is in use
};

// The attributes of a context, also used to reset the device.
std::vector<ALCint> contextAttributes(const SoundOptions& options, bool loopback, int rate, ALCdevice* device) {
    std::vector<ALCint> attributes{ALC_MONO_SOURCES, kMonoSources, ALC_STEREO_SOURCES, 1};
    if (loopback) {
        attributes.insert(attributes.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                             ALC_FLOAT_SOFT, ALC_FREQUENCY, rate});
    }
    if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF"))
        attributes.insert(attributes.end(), {ALC_HRTF_SOFT, options.headphones ? ALC_TRUE : ALC_FALSE});
    attributes.push_back(0);
    return attributes;
}

ALCdevice* openLoopbackDevice(int rate) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    if (!open || !supported) return nullptr;
    ALCdevice* device = open(nullptr);
    if (!device) return nullptr;
    if (!supported(device, rate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        alcCloseDevice(device);
        return nullptr;
    }
    return device;
}

std::optional<Output> openOutput(const SoundOptions& options, bool loopback) {
    Output output;
    output.loopback = loopback;
    output.rate = options.loopbackRate > 0 ? options.loopbackRate : 44100;
    output.device = loopback ? openLoopbackDevice(output.rate)
                             : alcOpenDevice(options.deviceName.empty() ? nullptr : options.deviceName.c_str());
    if (!output.device) return std::nullopt;
    const auto attributes = contextAttributes(options, loopback, output.rate, output.device);
    output.context = alcCreateContext(output.device, attributes.data());
    if (!output.context) {
        alcCloseDevice(output.device);
        return std::nullopt;
    }
    if (!loopback) {
        ALCint frequency = 0;
        alcGetIntegerv(output.device, ALC_FREQUENCY, 1, &frequency);
        if (frequency > 0) output.rate = frequency;
    }
    return output;
}

}  // namespace

bool setsBuffering(const std::string& path) {
    const std::optional<std::string> text = readWholeFile(path, 1 << 20);
    if (!text) return false;
    std::istringstream file(*text);
    std::string line;
    while (std::getline(file, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        for (const char* key : {"period_size", "periods"}) {
            const size_t length = std::strlen(key);
            if (line.compare(start, length, key) != 0) continue;
            const size_t next = line.find_first_not_of(" \t", start + length);
            if (next != std::string::npos && line[next] == '=') return true;
        }
    }
    return false;
}

std::unique_ptr<OpenALSound> openOpenALSound(const SoundOptions& options) {
    useShippedSoundSettings();
    std::optional<Output> output = openOutput(options, options.loopback);
    bool toFile = false;
    if (!output && !options.loopback && !options.fallbackFile.empty()) {
        output = openOutput(options, true);
        toFile = output.has_value();
    }
    if (!output) return nullptr;

    auto shared = std::make_shared<AlContext>(output->device, output->context, output->loopback);
    shared->makeCurrent();
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    auto sound = std::make_unique<OpenALDevice>(std::move(shared), options, output->rate);
    sound->readHeadphoneState();
    if (toFile && !sound->startWriter()) return nullptr;
    return sound;
}

}  // namespace plat
