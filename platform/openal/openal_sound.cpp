// The sound device on OpenAL Soft: buffers, duplicates, panning, 3D places, the listener.
//
// A positional buffer is one mono source placed in the field. A plain buffer is two
// sources, one fixed hard left and one hard right, each on one channel of the data,
// so that its pan is an exact gain per output channel: pan -10000 silences the right
// channel whatever panning law the OpenAL build uses between the speakers.
#include "platform/real.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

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

// The device and its context; every buffer holds it so that it is closed last.
class AlContext {
public:
    AlContext(ALCdevice* device, ALCcontext* context, bool loopback)
        : m_device(device), m_context(context), m_loopback(loopback) {}
    ~AlContext() {
        if (alcGetCurrentContext() == m_context) alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
        alcCloseDevice(m_device);
    }
    AlContext(const AlContext&) = delete;
    AlContext& operator=(const AlContext&) = delete;

    // AL calls address the current context; several devices may be open in one process.
    void makeCurrent() const {
        if (alcGetCurrentContext() != m_context) alcMakeContextCurrent(m_context);
    }
    ALCdevice* device() const { return m_device; }
    bool loopback() const { return m_loopback; }

private:
    ALCdevice* m_device;
    ALCcontext* m_context;
    bool m_loopback;
};

// The samples of one recording in AL buffers, shared by a buffer and its duplicates.
// Mono data is one AL buffer used for both sides; stereo data of a plain buffer is
// split into one AL buffer per channel.
struct AlSamples {
    std::shared_ptr<AlContext> context;
    ALuint left = 0;
    ALuint right = 0;
    uint32_t rate = 0;          // the recording's own samples per second
    uint16_t blockAlign = 0;    // bytes per frame of the recording as given
    uint32_t frames = 0;

    ~AlSamples() {
        context->makeCurrent();
        if (right != left) alDeleteBuffers(1, &right);
        alDeleteBuffers(1, &left);
    }
};

class OpenALBuffer final : public SoundBuffer {
public:
    OpenALBuffer(std::shared_ptr<const AlSamples> samples, BufferKind kind, std::string name)
        : m_samples(std::move(samples)), m_kind(kind), m_name(std::move(name)),
          m_frequency(m_samples->rate) {}

    ~OpenALBuffer() override {
        if (m_sourceCount == 0) return;
        m_samples->context->makeCurrent();
        alSourceStopv(m_sourceCount, m_sources.data());
        alDeleteSources(m_sourceCount, m_sources.data());
    }

    // Makes the sources; false when the device has none left.
    bool createSources() {
        m_samples->context->makeCurrent();
        const ALsizei count = m_kind == BufferKind::Plain ? 2 : 1;
        alGetError();
        alGenSources(count, m_sources.data());
        if (alGetError() != AL_NO_ERROR) return false;
        m_sourceCount = count;
        if (m_kind == BufferKind::Plain) {
            const std::array<ALuint, 2> buffers{m_samples->left, m_samples->right};
            for (int side = 0; side < 2; ++side) {
                const ALuint source = m_sources[side];
                alSourcei(source, AL_BUFFER, static_cast<ALint>(buffers[side]));
                alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
                alSource3f(source, AL_POSITION, side == 0 ? -1.0f : 1.0f, 0.0f, 0.0f);
                alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
            }
        } else {
            alSourcei(m_sources[0], AL_BUFFER, static_cast<ALint>(m_samples->left));
            alSourcef(m_sources[0], AL_ROLLOFF_FACTOR, 1.0f);
        }
        applyGains();
        applyPitch();
        applyPlace();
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
        if (!copy->createSources()) return nullptr;
        return copy;
    }

    void play(bool looping) override {
        m_samples->context->makeCurrent();
        for (ALsizei i = 0; i < m_sourceCount; ++i)
            alSourcei(m_sources[i], AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
        // Play on a playing source would restart it; a playing buffer only changes its looping.
        if (!isPlaying()) alSourcePlayv(m_sourceCount, m_sources.data());
    }

    void stop() override {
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

    bool isPlaying() const override {
        m_samples->context->makeCurrent();
        ALint state = AL_STOPPED;
        alGetSourcei(m_sources[0], AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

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
        applyPlace();
    }

    const std::string& name() const override { return m_name; }

private:
    // Pan attenuates the far channel in hundredths of a decibel, as volume does both.
    void applyGains() {
        m_samples->context->makeCurrent();
        const float gain = gainFromHundredthsDb(m_volume);
        if (m_kind == BufferKind::Plain) {
            const float left = m_pan > 0 ? gainFromHundredthsDb(-m_pan) : 1.0f;
            const float right = m_pan < 0 ? gainFromHundredthsDb(m_pan) : 1.0f;
            alSourcef(m_sources[0], AL_GAIN, gain * left);
            alSourcef(m_sources[1], AL_GAIN, gain * right);
        } else {
            alSourcef(m_sources[0], AL_GAIN, gain);
        }
    }

    void applyPitch() {
        m_samples->context->makeCurrent();
        const double hz = std::clamp<double>(m_frequency, 100.0, 200000.0);
        const float pitch = static_cast<float>(hz / m_samples->rate);
        for (ALsizei i = 0; i < m_sourceCount; ++i) alSourcef(m_sources[i], AL_PITCH, pitch);
    }

    // The field's coordinates are left-handed (+z ahead); OpenAL's are right-handed
    // (-z ahead), so z changes sign and x stays the listener's right.
    void applyPlace() {
        if (m_kind != BufferKind::Positional || m_sourceCount == 0) return;
        m_samples->context->makeCurrent();
        alSource3f(m_sources[0], AL_POSITION, m_position[0], m_position[1], -m_position[2]);
        alSourcef(m_sources[0], AL_REFERENCE_DISTANCE, m_minDistance);
    }

    std::shared_ptr<const AlSamples> m_samples;
    BufferKind m_kind;
    std::string m_name;
    std::array<ALuint, 2> m_sources{};
    ALsizei m_sourceCount = 0;
    int32_t m_volume = 0;
    int32_t m_pan = 0;
    uint32_t m_frequency;
    std::array<float, 3> m_position{};
    float m_minDistance = 1.0f;
};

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

// A mono AL buffer; 0 on failure.
ALuint uploadMono(const void* data, size_t bytes, uint16_t bits, uint32_t rate) {
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    alBufferData(buffer, bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16, data,
                 static_cast<ALsizei>(bytes), static_cast<ALsizei>(rate));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

class OpenALDevice final : public OpenALSound {
public:
    OpenALDevice(std::shared_ptr<AlContext> context, SoundOptions options, int rate)
        : m_context(std::move(context)), m_options(std::move(options)), m_rate(rate) {}

    // Picks up the HRTF state the device actually started with.
    void readHeadphoneState() {
        ALCint hrtf = ALC_FALSE;
        if (alcIsExtensionPresent(m_context->device(), "ALC_SOFT_HRTF"))
            alcGetIntegerv(m_context->device(), ALC_HRTF_SOFT, 1, &hrtf);
        m_headphones = hrtf == ALC_TRUE;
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
        auto samples = std::make_shared<AlSamples>();
        samples->context = m_context;
        samples->rate = format.samplesPerSec;
        samples->blockAlign = blockAlign;
        samples->frames = frames;
        const uint16_t bits = format.bitsPerSample;
        const size_t monoBytes = size_t(frames) * (bits / 8);
        if (format.channels == 1) {
            samples->left = samples->right = uploadMono(wave.bytes.data(), monoBytes, bits, format.samplesPerSec);
            if (samples->left == 0) return nullptr;
        } else if (kind == BufferKind::Positional) {
            // A point in the field has one voice: stereo data is mixed down to mono.
            const auto mono = extractChannel(wave.bytes.data(), frames, bits, -1);
            samples->left = samples->right = uploadMono(mono.data(), mono.size(), bits, format.samplesPerSec);
            if (samples->left == 0) return nullptr;
        } else {
            const auto left = extractChannel(wave.bytes.data(), frames, bits, 0);
            const auto right = extractChannel(wave.bytes.data(), frames, bits, 1);
            samples->left = uploadMono(left.data(), left.size(), bits, format.samplesPerSec);
            if (samples->left == 0) return nullptr;
            samples->right = uploadMono(right.data(), right.size(), bits, format.samplesPerSec);
            if (samples->right == 0) return nullptr;
        }
        auto buffer = std::make_shared<OpenALBuffer>(std::move(samples), kind, std::string(name));
        if (!buffer->createSources()) return nullptr;
        return buffer;
    }

    SoundRef duplicate(const SoundBuffer& source) override {
        const auto* buffer = dynamic_cast<const OpenALBuffer*>(&source);
        if (!buffer) return nullptr;
        return buffer->duplicate();
    }

    void setListenerPosition(float x, float y, float z) override {
        m_context->makeCurrent();
        alListener3f(AL_POSITION, x, y, -z);
    }

    bool setHeadphoneMode(bool on) override {
        ALCdevice* device = m_context->device();
        if (!alcIsExtensionPresent(device, "ALC_SOFT_HRTF")) return !on;
        auto reset = reinterpret_cast<LPALCRESETDEVICESOFT>(alcGetProcAddress(device, "alcResetDeviceSOFT"));
        if (!reset) return !on;
        m_options.headphones = on;
        const auto attributes = contextAttributes(m_options, m_rate, device);
        reset(device, attributes.data());
        readHeadphoneState();
        return m_headphones == on;
    }

    std::vector<float> render(size_t frames) override {
        if (!m_context->loopback()) return {};
        static const auto renderSamples =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        std::vector<float> out(frames * 2);
        if (renderSamples) renderSamples(m_context->device(), out.data(), static_cast<ALCsizei>(frames));
        return out;
    }

    int outputRate() const override { return m_rate; }
    bool headphoneMode() const override { return m_headphones; }

    // The attributes of the context, also used to reset the device.
    static std::vector<ALCint> contextAttributes(const SoundOptions& options, int rate, ALCdevice* device) {
        std::vector<ALCint> attributes{ALC_MONO_SOURCES, kMonoSources, ALC_STEREO_SOURCES, 1};
        if (options.loopback) {
            attributes.insert(attributes.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                                 ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, rate});
        }
        if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF"))
            attributes.insert(attributes.end(), {ALC_HRTF_SOFT, options.headphones ? ALC_TRUE : ALC_FALSE});
        attributes.push_back(0);
        return attributes;
    }

private:
    std::shared_ptr<AlContext> m_context;
    SoundOptions m_options;
    int m_rate;
    bool m_headphones = false;
};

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

}  // namespace

std::unique_ptr<OpenALSound> openOpenALSound(const SoundOptions& options) {
    const int requestedRate = options.loopbackRate > 0 ? options.loopbackRate : 44100;
    ALCdevice* device = options.loopback
        ? openLoopbackDevice(requestedRate)
        : alcOpenDevice(options.deviceName.empty() ? nullptr : options.deviceName.c_str());
    if (!device) return nullptr;

    const auto attributes = OpenALDevice::contextAttributes(options, requestedRate, device);
    ALCcontext* context = alcCreateContext(device, attributes.data());
    if (!context) {
        alcCloseDevice(device);
        return nullptr;
    }
    auto shared = std::make_shared<AlContext>(device, context, options.loopback);
    shared->makeCurrent();
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);

    int rate = requestedRate;
    if (!options.loopback) {
        ALCint frequency = 0;
        alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
        if (frequency > 0) rate = frequency;
    }
    auto sound = std::make_unique<OpenALDevice>(std::move(shared), options, rate);
    sound->readHeadphoneState();
    return sound;
}

}  // namespace plat
