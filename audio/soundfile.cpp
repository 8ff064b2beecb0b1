// Decoding a player's own sound files with libsndfile, from memory or from disk through the
// same reading, within bounds of size and length checked before any sample is read.
#include "audio/soundfile.h"

#include "audio/wavefile.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace {

// libsndfile reads through these callbacks, so that a file in memory and a file on disk are
// decoded by the one path the fuzz target drives.
struct MemorySource {
    // The whole file held in memory; at is the read position, which memorySeek and memoryRead keep
    // within 0..bytes.size().
    std::span<const uint8_t> bytes;
    sf_count_t at = 0;
};

sf_count_t memoryLength(void* user) { return static_cast<sf_count_t>(static_cast<MemorySource*>(user)->bytes.size()); }

// Resolves offset from the start, the current position or the end, and refuses with -1, without
// moving, any target outside 0..size; the end itself is allowed. With size 100 and at 40, SEEK_CUR
// by -50 gives -10 and fails.
sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    auto* source = static_cast<MemorySource*>(user);
    const auto size = static_cast<sf_count_t>(source->bytes.size());
    sf_count_t to = offset;
    if (whence == SEEK_CUR) to = source->at + offset;
    if (whence == SEEK_END) to = size + offset;
    if (to < 0 || to > size) return -1;
    source->at = to;
    return to;
}

sf_count_t memoryRead(void* into, sf_count_t count, void* user) {
    auto* source = static_cast<MemorySource*>(user);
    const auto size = static_cast<sf_count_t>(source->bytes.size());
    // The count is clamped to what remains, so a read past the end returns fewer bytes, or 0 at
    // the end; a negative count reads nothing.
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, size - source->at);
    if (n > 0) std::memcpy(into, source->bytes.data() + source->at, static_cast<size_t>(n));
    source->at += n;
    return n;
}

// Files are opened only for reading; any write is answered with 0 bytes written.
sf_count_t refuseWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t memoryTell(void* user) { return static_cast<MemorySource*>(user)->at; }

// A file on disk, read where libsndfile asks; its size was checked before it was opened.
struct DiskSource {
    std::FILE* file = nullptr;
    // The size measured before opening; libsndfile is given it as the length instead of asking the
    // stream.
    sf_count_t size = 0;
};

sf_count_t diskLength(void* user) { return static_cast<DiskSource*>(user)->size; }

sf_count_t diskSeek(sf_count_t offset, int whence, void* user) {
    auto* source = static_cast<DiskSource*>(user);
    // The file is at most kLargestSoundFileBytes long, so every offset within it fits a long.
    if (offset < -source->size || offset > source->size) return -1;
    if (std::fseek(source->file, static_cast<long>(offset), whence) != 0) return -1;
    return std::ftell(source->file);
}

sf_count_t diskRead(void* into, sf_count_t count, void* user) {
    if (count <= 0) return 0;
    // fread returns a short count at end of file or on error, and libsndfile sees that count as
    // is.
    return static_cast<sf_count_t>(std::fread(into, 1, static_cast<size_t>(count), static_cast<DiskSource*>(user)->file));
}

sf_count_t diskTell(void* user) { return std::ftell(static_cast<DiskSource*>(user)->file); }

struct CloseSndfile {
    // Sndfile closes the decoder on every return path; in each caller the source, the io table and
    // the FILE handle are declared before it, so they are destroyed only after sf_close.
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using Sndfile = std::unique_ptr<SNDFILE, CloseSndfile>;

// why may be null, as the header's default allows, and the reason is then dropped; callers pair it
// with false in a comma expression to set the reason and fail in one statement.
void say(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
}

std::string unreadable(std::string_view reason) { return "could not be read: " + std::string(reason); }

// The reason libsndfile gives for a file it did not open.
std::string openFailure() {
    // A format libsndfile does not recognise reads as not a sound file; any other failure to open
    // carries libsndfile's own message.
    if (sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT) return kNotASoundFile;
    return unreadable(sf_strerror(nullptr));
}

int16_t toSample(float value) {
    // NaN compares unequal to itself, so a NaN sample becomes silence instead of reaching lround.
    if (!(value == value)) return 0;   // not a number
    const float clipped = std::clamp(value, -1.0f, 1.0f);
    // Full scale maps to plus or minus 32767, so -32768 is never produced; 0.5 gives 16383.5,
    // which lround rounds away from zero to 16384.
    return static_cast<int16_t>(std::lround(clipped * 32767.0f));
}

// Checks what the header claims, then reads the samples a block at a time, mixing them down
// where asked; the bounds hold again while reading, for a header that under-stated.
bool decodeOpened(SNDFILE* file, const SF_INFO& info, SoundChannels wanted, plat::WaveData& out, std::string* why) {
    // Channels, rate and length are all checked before the output format or any buffer is set up.
    const int channels = info.channels;
    if (channels < 1) return say(why, unreadable("it has no channels")), false;
    if (info.samplerate < kLowestSampleRate || info.samplerate > kHighestSampleRate)
        return say(why, unreadable("a rate of " + std::to_string(info.samplerate) + " samples a second")), false;
    const auto rate = static_cast<uint64_t>(info.samplerate);
    // longestFrames bounds the duration and mostFrames the total of samples over all channels. At
    // 44100 Hz stereo they are 26,460,000 and 28,800,000, so the duration decides; at 96000 Hz
    // stereo they are 57,600,000 and 28,800,000, so such a file is refused past five minutes.
    const uint64_t longestFrames = rate * 60 * kLongestRecordingMinutes;
    const uint64_t mostFrames = std::min(longestFrames, kMostRecordingSamples / static_cast<uint64_t>(channels));
    // A length of SF_COUNT_MAX or below 0 is unknown (a stream); the reading below bounds it.
    const bool lengthKnown = info.frames >= 0 && info.frames < SF_COUNT_MAX;
    const auto tooMany = [&](uint64_t frames) -> bool {
        // Duration is tested first, so a file over both limits gets tooLongReason; the samples
        // message is given only to a file within the time but over the count.
        if (frames > longestFrames) return say(why, tooLongReason()), true;
        if (frames > mostFrames)
            return say(why, unreadable("it holds more samples than " + std::to_string(kLongestRecordingMinutes) +
                                       " minutes of 48 kHz stereo")),
                   true;
        return false;
    };
    // With a known length an oversized file is refused before any sample is read; with an unknown
    // length only the check in the loop can stop it.
    if (lengthKnown && tooMany(static_cast<uint64_t>(info.frames))) return false;

    // Integer samples read as floating point come out in -1..1; floating-point files are
    // clipped there.
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    // Stereo is kept only for MonoOrStereo and exactly two channels; every other case, including
    // three or more channels under either setting, is averaged to one.
    const int outChannels = wanted == SoundChannels::MonoOrStereo && channels == 2 ? 2 : 1;
    constexpr sf_count_t kBlockFrames = 4096;
    // block holds kBlockFrames interleaved frames; channels is at least 1 by now, so it is never
    // empty.
    std::vector<float> block(static_cast<size_t>(kBlockFrames) * static_cast<size_t>(channels));
    std::vector<int16_t> samples;
    // Room for what the header claims, up to a minute of stereo: beyond that the samples
    // have to be there before memory is taken for them.
    if (lengthKnown)
        samples.reserve(std::min<size_t>(static_cast<size_t>(info.frames) * static_cast<size_t>(outChannels),
                                         size_t{60} * 48000 * 2));
    uint64_t frames = 0;
    for (;;) {
        // sf_readf_float counts frames, not samples; a zero or negative result ends the loop, and
        // sf_error below tells end of file from a failure.
        const sf_count_t got = sf_readf_float(file, block.data(), kBlockFrames);
        if (got <= 0) break;
        frames += static_cast<uint64_t>(got);
        // Checked after every block and before its samples are kept, so a header that under-stated
        // its length, or a stream of unknown length, is stopped within one block of the limit.
        if (tooMany(frames)) return false;
        for (sf_count_t f = 0; f < got; ++f) {
            // Frames are interleaved, so frame f starts f * channels floats into the block.
            const float* frame = block.data() + f * channels;
            if (outChannels == 2) {
                samples.push_back(toSample(frame[0]));
                samples.push_back(toSample(frame[1]));
            } else {
                float sum = 0;
                for (int c = 0; c < channels; ++c) sum += frame[c];
                // Every channel is averaged, none dropped: a stereo frame of 0.8 and 0.2 wanted as
                // Mono gives 0.5, which toSample turns into 16384.
                samples.push_back(toSample(sum / static_cast<float>(channels)));
            }
        }
    }
    // An error part-way through discards every sample read so far instead of returning a partial
    // sound.
    if (sf_error(file) != SF_ERR_NO_ERROR) return say(why, unreadable(sf_strerror(file))), false;
    if (samples.empty()) return say(why, unreadable("it holds no sound")), false;

    plat::WaveData wave;
    // formatTag 1 is PCM. The result is always 16-bit at the file's own rate, so blockAlign is 2
    // or 4 and avgBytesPerSec for 44100 Hz stereo is 176400.
    wave.format.formatTag = 1;
    wave.format.channels = static_cast<uint16_t>(outChannels);
    wave.format.samplesPerSec = static_cast<uint32_t>(rate);
    wave.format.bitsPerSample = 16;
    wave.format.blockAlign = static_cast<uint16_t>(2 * outChannels);
    wave.format.avgBytesPerSec = wave.format.samplesPerSec * wave.format.blockAlign;
    wave.bytes.resize(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // Samples are stored low byte first through their unsigned bit pattern, so -1 is written
        // as ff ff.
        const auto s = static_cast<uint16_t>(samples[i]);
        wave.bytes[2 * i] = static_cast<uint8_t>(s & 0xff);
        wave.bytes[2 * i + 1] = static_cast<uint8_t>(s >> 8);
    }
    wave.length = static_cast<uint32_t>(wave.bytes.size());
    // out is assigned only here, so every false return above leaves it as it was.
    out = std::move(wave);
    return true;
}

// Stereo 8- or 16-bit samples as one channel, the average of the two.
void mixDownStereo(plat::WaveData& wave) {
    // Only readRecording calls this, after playsAsStored has passed, so the samples are 8 or 16
    // bits and width is 1 or 2.
    plat::WaveFormat& format = wave.format;
    const size_t width = format.bitsPerSample / 8;
    // Only whole frames within both the declared length and the stored bytes are mixed; a trailing
    // partial frame is dropped.
    const size_t frames = std::min<size_t>(wave.length, wave.bytes.size()) / (2 * width);
    std::vector<uint8_t> mono(frames * width);
    for (size_t f = 0; f < frames; ++f) {
        const uint8_t* frame = wave.bytes.data() + f * 2 * width;
        if (width == 1) {
            // 8-bit samples are unsigned, so the plain mean rounded half up is correct: 200 and
            // 101 give 151.
            mono[f] = static_cast<uint8_t>((frame[0] + frame[1] + 1) / 2);
        } else {
            const auto left = static_cast<int16_t>(frame[0] | frame[1] << 8);
            const auto right = static_cast<int16_t>(frame[2] | frame[3] << 8);
            const auto sum = static_cast<int32_t>(left) + right;
            // Halves round away from zero on both sides: 3 and 4 give 4, -3 and -4 give -4. The
            // extremes stay in range, since 32767 and 32767 give 32767 and -32768 and -32768 give
            // -32768.
            const auto average = static_cast<uint16_t>(static_cast<int16_t>(sum >= 0 ? (sum + 1) / 2 : (sum - 1) / 2));
            mono[2 * f] = static_cast<uint8_t>(average & 0xff);
            mono[2 * f + 1] = static_cast<uint8_t>(average >> 8);
        }
    }
    format.channels = 1;
    format.blockAlign = static_cast<uint16_t>(width);
    format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
    wave.bytes = std::move(mono);
    wave.length = static_cast<uint32_t>(wave.bytes.size());
}

}  // namespace

std::string tooLongReason() {
    return "longer than the " + std::to_string(kLongestRecordingMinutes) + " minutes a recording may last";
}

bool decodeSoundBytes(std::span<const uint8_t> bytes, SoundChannels channels, plat::WaveData& out, std::string* why) {
    // The size is checked before libsndfile sees any byte; the limit is printed in megabytes, 256.
    if (bytes.size() > kLargestSoundFileBytes)
        return say(why, unreadable("it is larger than " + std::to_string(kLargestSoundFileBytes >> 20) + " MB")), false;
    MemorySource source{bytes};
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, refuseWrite, memoryTell};
    SF_INFO info{};
    const Sndfile file(sf_open_virtual(&io, SFM_READ, &info, &source));
    if (!file) return say(why, openFailure()), false;
    return decodeOpened(file.get(), info, channels, out, why);
}

bool decodeSoundFile(const std::string& path, SoundChannels channels, plat::WaveData& out, std::string* why) {
    std::error_code error;
    // The size comes from the file system before the file is opened, so an oversized file is
    // refused unread; the frame checks in decodeOpened still bound what is actually decoded.
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return say(why, unreadable(error.message())), false;
    if (size > kLargestSoundFileBytes)
        return say(why, unreadable("it is larger than " + std::to_string(kLargestSoundFileBytes >> 20) + " MB")), false;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> opened(std::fopen(path.c_str(), "rb"), std::fclose);
    // errno still holds fopen's reason here, since nothing else has run since the call.
    if (!opened) return say(why, unreadable(std::generic_category().message(errno))), false;
    DiskSource source{opened.get(), static_cast<sf_count_t>(size)};
    SF_VIRTUAL_IO io{diskLength, diskSeek, diskRead, refuseWrite, diskTell};
    SF_INFO info{};
    const Sndfile file(sf_open_virtual(&io, SFM_READ, &info, &source));
    if (!file) return say(why, openFailure()), false;
    return decodeOpened(file.get(), info, channels, out, why);
}

bool playsAsStored(const plat::WaveFormat& format) {
    // This accepts 8-bit samples, which decodeOpened never produces; its rate bounds are the same
    // ones decoding enforces.
    return format.formatTag == 1 && (format.channels == 1 || format.channels == 2) &&
           (format.bitsPerSample == 8 || format.bitsPerSample == 16) && format.samplesPerSec >= kLowestSampleRate &&
           format.samplesPerSec <= kHighestSampleRate;
}

bool readRecording(const plat::RecordingFile& file, SoundChannels channels, plat::WaveData& out, std::string* why) {
    const std::string path = plat::joinPath(file.folder, file.fileName);
    // Files of any other format never go through the wave reader.
    if (file.form == plat::RecordingForm::Other) return decodeSoundFile(path, channels, out, why);

    const bool plain = file.form == plat::RecordingForm::Wave;
    plat::WaveData wave;
    WaveError error = WaveError::None;
    const bool read = readWaveFile(file.folder, file.fileName, plain, wave, &error);
    // A shipped file is accepted as the wave reader returns it; a player's own file must also be
    // playable as stored.
    if (read && (!file.own || playsAsStored(wave.format))) {
        // Only a player's file is mixed down; a shipped stereo file asked for as Mono keeps both
        // channels.
        if (file.own && channels == SoundChannels::Mono && wave.format.channels == 2) mixDownStereo(wave);
        out = std::move(wave);
        return true;
    }
    // A player's plain .wav that the wave reader refused, or that cannot be played as stored, gets
    // a second try through libsndfile, whose reason replaces the reader's; a player's .brindle
    // gets no second try.
    if (file.own && plain) return decodeSoundFile(path, channels, out, why);
    // A file that is not RIFF or not WAVE at all reads as not a sound file; any other reader error
    // keeps the reader's own text.
    if (!read && (error == WaveError::NotRiff || error == WaveError::NotWave)) return say(why, kNotASoundFile), false;
    if (!read) return say(why, unreadable(waveErrorText(error))), false;
    // Only a player's .brindle reaches this line: it was read, but its format fails playsAsStored.
    return say(why, unreadable("a scrambled recording must hold 8- or 16-bit samples of one or two channels")), false;
}
