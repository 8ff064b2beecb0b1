// A test on OpenAL Soft's loopback device: the mix is rendered on demand, so what a
// buffer plays can be measured sample by sample without a sound card.
#pragma once

#include "platform/real.h"
#include "support/real_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace realtest {

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sound = plat::openOpenALSound({.loopback = true});
        ASSERT_TRUE(m_sound) << "OpenAL Soft's loopback device did not open";
    }

    // The next stretch of the mix, interleaved stereo.
    std::vector<float> render(double seconds) {
        return m_sound->render(static_cast<size_t>(seconds * m_sound->outputRate()));
    }

    plat::SoundRef make(const Tone& tone, plat::BufferKind kind) {
        auto buffer = m_sound->createBuffer(makeTone(tone), kind, "tone");
        EXPECT_TRUE(buffer);
        return buffer;
    }

    std::unique_ptr<plat::OpenALSound> m_sound;
};

}  // namespace realtest
