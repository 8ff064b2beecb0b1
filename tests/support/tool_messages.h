// The joystick tool's message boxes in tests: each one recorded, and Yes/No questions
// answered from a script, as the player would answer them.
#pragma once

#include "platform/platform.h"

#include <deque>
#include <string>
#include <vector>

namespace tooltest {

// One message box the tool showed.
struct Shown {
    std::string text;
    std::string title;
    plat::MessageIcon icon;
    plat::MessageButtons buttons;
    bool defaultNo;
};

struct MessageScript {
    std::vector<Shown> shown;
    // Answers to Yes/No questions in order; with none left the answer is No.
    std::deque<plat::MessageResult> answers;

    plat::MessageResult answer(Shown box) {
        const bool question = box.buttons == plat::MessageButtons::YesNo;
        shown.push_back(std::move(box));
        if (!question) return plat::MessageResult::Ok;
        if (answers.empty()) return plat::MessageResult::No;
        const plat::MessageResult next = answers.front();
        answers.pop_front();
        return next;
    }

    // How many times a text was shown.
    int count(const std::string& text) const {
        int times = 0;
        for (const Shown& box : shown) times += box.text == text ? 1 : 0;
        return times;
    }
};

}  // namespace tooltest
