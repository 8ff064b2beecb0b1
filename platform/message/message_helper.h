// The message helper: a small program installed beside the game that shows one of the
// game's messages in a window screen readers read, and answers through its exit status.
// Both the helper and the game's platform use these words and numbers.
//
//     clatterbox-message ICON BUTTONS TITLE TEXT
//
// ICON is "none", "information" or "critical"; BUTTONS is "ok" or "yesno".
#pragma once

#include "platform/platform.h"

#include <optional>
#include <string_view>

namespace plat::message_helper {

inline constexpr std::string_view kProgramName = "clatterbox-message";

// Exit statuses. The answers stay clear of the small numbers a crash or a refusal of the
// display system would give.
enum Status : int {
    kBadCall = 2,       // the arguments did not name an icon and buttons
    kNoDisplay = 3,     // no display to show a window on
    kAnsweredOk = 10,
    kAnsweredYes = 11,
    kAnsweredNo = 12,
};

inline std::string_view iconWord(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information: return "information";
    case MessageIcon::Critical: return "critical";
    case MessageIcon::None: break;
    }
    return "none";
}

inline std::optional<MessageIcon> iconFromWord(std::string_view word) {
    for (MessageIcon icon : {MessageIcon::None, MessageIcon::Information, MessageIcon::Critical})
        if (iconWord(icon) == word) return icon;
    return std::nullopt;
}

inline std::string_view buttonsWord(MessageButtons buttons) {
    return buttons == MessageButtons::YesNo ? "yesno" : "ok";
}

inline std::optional<MessageButtons> buttonsFromWord(std::string_view word) {
    for (MessageButtons buttons : {MessageButtons::Ok, MessageButtons::YesNo})
        if (buttonsWord(buttons) == word) return buttons;
    return std::nullopt;
}

inline int statusOf(MessageResult answer) {
    switch (answer) {
    case MessageResult::Yes: return kAnsweredYes;
    case MessageResult::No: return kAnsweredNo;
    case MessageResult::Ok: break;
    }
    return kAnsweredOk;
}

// The answer an exit status gives; none when the helper could not show the message.
inline std::optional<MessageResult> answerOf(int status) {
    switch (status) {
    case kAnsweredOk: return MessageResult::Ok;
    case kAnsweredYes: return MessageResult::Yes;
    case kAnsweredNo: return MessageResult::No;
    default: return std::nullopt;
    }
}

}  // namespace plat::message_helper
