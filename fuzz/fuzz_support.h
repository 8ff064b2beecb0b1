// What the fuzz targets share: a scratch program folder, input files written into it,
// and the game window on the fake machine, so that every input is read by the code the
// game ships.
#pragma once

#include "platform/fake/fake_platform.h"
#include "support/game_on_fake.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace fuzz {

// A temporary folder made on first use and removed when the process ends.
const std::string& scratchFolder();

// Writes the bytes as scratchFolder()/name, replacing any earlier file.
void writeInput(std::string_view name, std::string_view bytes);
void writeInput(std::string_view name, const uint8_t* data, size_t size);

// A fresh fake machine with the scratch folder as its program folder, and the game window
// on it, seeded from the clock. Nothing is carried from one input to the next.
std::unique_ptr<cbtest::GameOnFake> newGame();

// A fresh fake machine alone, for the readers that need no game window.
std::unique_ptr<plat::fake::FakePlatform> newFake();

// A reply of the score server with status 200, for the fake machine's HTTP.
plat::HttpResponse okReply(std::string body);

// Stops the run with a message when an input breaks a rule the readers promise.
[[noreturn]] void fail(std::string_view what);
inline void check(bool holds, std::string_view what) {
    if (!holds) fail(what);
}

}  // namespace fuzz
