// The fuzz targets' scratch folder and fake machine.
#include "fuzz/fuzz_support.h"

#include "support/fake_folder.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzz {

const std::string& scratchFolder() {
    static const std::string folder = [] {
        // In memory when the machine offers it: the game flushes every file it writes to
        // the disk, and thousands of inputs a second would wait on that.
        if (!std::getenv("TMPDIR") && ::access("/dev/shm", W_OK) == 0) ::setenv("TMPDIR", "/dev/shm", 0);
        return plat::fake::makeFakeTempFolder();
    }();
    return folder;
}

void writeInput(std::string_view name, std::string_view bytes) {
    const std::string path = plat::joinPath(scratchFolder(), name);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) fail("cannot write " + path);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void writeInput(std::string_view name, const uint8_t* data, size_t size) {
    writeInput(name, std::string_view(reinterpret_cast<const char*>(data), size));
}

std::unique_ptr<cbtest::GameOnFake> newGame() {
    return std::make_unique<cbtest::GameOnFake>(cbtest::GameSetup{.folder = scratchFolder(), .seed = std::nullopt});
}

std::unique_ptr<plat::fake::FakePlatform> newFake() {
    return std::make_unique<plat::fake::FakePlatform>(scratchFolder());
}

plat::HttpResponse okReply(std::string body) {
    plat::HttpResponse reply;
    reply.ok = true;
    reply.status = 200;
    reply.body = std::move(body);
    return reply;
}

void fail(std::string_view what) {
    std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

}  // namespace fuzz
