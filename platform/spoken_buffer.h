// A sound buffer that says a text instead of playing samples: what every voice's buffers
// share. The voice behind it keeps the texts in turn; the buffer holds its ticket there.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

// A voice's queue of texts, said one at a time in the order given.
class TextSpeaker {
public:
    virtual ~TextSpeaker() = default;
    // A ticket for the text, said after those given before it; 0 when nothing can be said.
    virtual uint64_t say(const std::string& text, const std::string& name) = 0;
    virtual void cut(uint64_t ticket) = 0;       // cut off, or never said
    virtual bool isSaying(uint64_t ticket) = 0;  // waiting or being said
};

class SpokenBuffer final : public SoundBuffer {
public:
    SpokenBuffer(std::shared_ptr<TextSpeaker> speaker, std::string_view text, std::string_view name)
        : m_speaker(std::move(speaker)), m_text(text), m_name(name) {}
    ~SpokenBuffer() override { stop(); }

    // A text that is being said goes on; otherwise it is said from its start.
    void play(bool) override {
        if (isPlaying()) return;
        m_ticket = m_speaker->say(m_text, m_name);
    }
    void stop() override {
        if (m_ticket != 0) m_speaker->cut(m_ticket);
        m_ticket = 0;
    }
    void setCurrentPosition(uint32_t) override {}   // a text always starts at its beginning
    bool isPlaying() const override { return m_ticket != 0 && m_speaker->isSaying(m_ticket); }
    // Loudness, pitch and place are the synthesizer's own; the values are only kept.
    void setVolume(int32_t hundredthsDb) override { m_volume = hundredthsDb; }
    int32_t volume() const override { return m_volume; }
    void setPan(int32_t pan) override { m_pan = pan; }
    int32_t pan() const override { return m_pan; }
    void setFrequency(uint32_t hz) override { m_frequency = hz; }
    uint32_t frequency() const override { return m_frequency; }
    void setPosition(float, float, float) override {}
    void setMinDistance(float) override {}
    const std::string& name() const override { return m_name; }
    void setSoundKind(SoundKind kind) override { m_kind = kind; }
    SoundKind soundKind() const override { return m_kind; }

private:
    std::shared_ptr<TextSpeaker> m_speaker;
    std::string m_text;
    std::string m_name;
    uint64_t m_ticket = 0;
    int32_t m_volume = 0;
    int32_t m_pan = 0;
    uint32_t m_frequency = 22050;
    SoundKind m_kind = SoundKind::Speech;
};

}  // namespace plat
