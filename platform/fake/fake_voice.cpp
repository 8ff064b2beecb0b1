// The fake machine's voice: texts said one at a time in the order played, each for a
// length of virtual time that follows its characters, with a record of every one.
#include "platform/fake/fake_platform.h"
#include "platform/spoken_buffer.h"

#include <algorithm>
#include <deque>

namespace plat::fake {

class FakeVoice final : public Voice, public TextSpeaker, public std::enable_shared_from_this<FakeVoice> {
public:
    explicit FakeVoice(std::function<int64_t()> clock) : m_clock(std::move(clock)) {}

    SoundRef createSpokenBuffer(std::string_view text, std::string_view name) override;
    bool isConnected() override { return !m_lost; }

    uint64_t say(const std::string& text, const std::string& name) override {
        if (m_lost) return 0;
        settle();
        m_queue.push_back({m_nextTicket, text, name, -1});
        settle();
        return m_nextTicket++;
    }

    void cut(uint64_t ticket) override {
        settle();
        const auto found = std::ranges::find(m_queue, ticket, &Item::ticket);
        if (found == m_queue.end()) return;
        if (found->record >= 0) {
            SpokenRecord& record = m_records[static_cast<size_t>(found->record)];
            record.endMs = m_clock();
            record.cut = true;
            m_idleSince = record.endMs;
        }
        m_queue.erase(found);
        settle();
    }

    bool isSaying(uint64_t ticket) override {
        settle();
        return std::ranges::find(m_queue, ticket, &Item::ticket) != m_queue.end();
    }

    void lose() {
        settle();
        for (const Item& item : m_queue) {
            if (item.record < 0) continue;
            m_records[static_cast<size_t>(item.record)].endMs = m_clock();
            m_records[static_cast<size_t>(item.record)].cut = true;
        }
        m_queue.clear();
        m_lost = true;
    }

    const std::vector<SpokenRecord>& records() {
        settle();
        return m_records;
    }

private:
    struct Item {
        uint64_t ticket = 0;
        std::string text, name;
        long record = -1;   // its entry in m_records once begun
    };

    static int64_t lengthOf(const std::string& text) {
        return static_cast<int64_t>(text.size()) * FakePlatform::kVoiceMsPerCharacter;
    }

    // Moves the queue on to the present: the head ends after its length, the next begins then.
    void settle() {
        if (m_lost) return;   // nothing is said any more, and the clock may be gone
        const int64_t now = m_clock();
        while (!m_queue.empty()) {
            Item& head = m_queue.front();
            if (head.record < 0) {
                head.record = static_cast<long>(m_records.size());
                m_records.push_back({head.text, head.name, m_idleSince, -1, false});
            }
            SpokenRecord& record = m_records[static_cast<size_t>(head.record)];
            const int64_t end = record.startMs + lengthOf(record.text);
            if (now < end) return;
            record.endMs = end;
            m_idleSince = end;
            m_queue.pop_front();
        }
        m_idleSince = std::max(m_idleSince, now);
    }

    std::function<int64_t()> m_clock;
    std::deque<Item> m_queue;       // the head is being said
    std::vector<SpokenRecord> m_records;
    int64_t m_idleSince = 0;        // when the last text ended
    uint64_t m_nextTicket = 1;
    bool m_lost = false;
};

SoundRef FakeVoice::createSpokenBuffer(std::string_view text, std::string_view name) {
    return std::make_shared<SpokenBuffer>(shared_from_this(), text, name);
}

Voice* FakePlatform::voice() {
    if (!m_voiceAvailable) return nullptr;
    if (!m_voice) m_voice = std::make_shared<FakeVoice>([this] { return nowMs(); });
    return m_voice.get();
}

void FakePlatform::setVoiceAvailable(bool available) { m_voiceAvailable = available; }

void FakePlatform::loseVoice() {
    if (m_voice) m_voice->lose();
    m_voiceAvailable = false;
}

const std::vector<SpokenRecord>& FakePlatform::spoken() const {
    static const std::vector<SpokenRecord> none;
    return m_voice ? m_voice->records() : none;
}

std::vector<std::string> FakePlatform::spokenTexts() const {
    std::vector<std::string> texts;
    for (const SpokenRecord& record : spoken()) texts.push_back(record.text);
    return texts;
}

}  // namespace plat::fake
