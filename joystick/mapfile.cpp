// Reading, checking and writing the joystick mapping file.
#include "joystick/mapfile.h"

#include "platform/platform.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <sys/stat.h>

namespace joymap {

Mapping defaultMapping() {
    // The four stick directions come first, then inputs 0 to 9 in order. readMapFile returns this
    // mapping when the file is missing.
    return {kStickUp, kStickDown, kStickLeft, kStickRight, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
}

namespace {

// The result is taken by value, so the numbers read so far travel with the failure.
ReadResult failure(ReadResult result, ReadStatus status, int number, std::string description) {
    result.status = status;
    result.errorNumber = number;
    result.description = std::move(description);
    return result;
}

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

ReadResult parseMapText(std::string_view text) {
    ReadResult result;
    // Lines that are never read stay kNoInput.
    result.values.fill(kNoInput);
    // First read as many numbers as the text holds (the tool shows them even when a
    // check fails), remembering why reading stopped.
    ReadResult stopped;
    // stopped keeps its default when all kFunctionCount numbers are read.
    size_t at = 0;
    for (int line = 0; line < kFunctionCount; ++line) {
        // Numbers are separated by line ends; blank lines and spaces around a number are skipped.
        while (at < text.size() && (isLineEnd(text[at]) || text[at] == ' ' || text[at] == '\t')) ++at;
        // The text ended before every function had a number. count stays at the number of lines
        // read.
        if (at >= text.size()) {
            stopped = failure({}, ReadStatus::Short, 62, "Input past end of file");
            break;
        }
        size_t end = at;
        while (end < text.size() && !isLineEnd(text[end])) ++end;
        std::string_view field = text.substr(at, end - at);
        while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
        at = end;

        int value = 0;
        // from_chars takes a leading minus but not a plus sign. "-" or "12x" becomes NotANumber,
        // and "40000" becomes OutOfRange.
        const auto [rest, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        if (error == std::errc::result_out_of_range || (error == std::errc{} &&
                                                       (value < INT16_MIN || value > INT16_MAX))) {
            stopped = failure({}, ReadStatus::OutOfRange, 6, "Overflow");
            break;
        }
        // rest must reach the end of the trimmed field, so any text after the digits fails the
        // line.
        if (error != std::errc{} || rest != field.data() + field.size()) {
            stopped = failure({}, ReadStatus::NotANumber, 13, "Type mismatch");
            break;
        }
        result.values[line] = static_cast<int16_t>(value);
        result.count = line + 1;
    }

    // Then check line by line, as the numbers come: the first problem decides.
    std::array<bool, kHighestInput + 1> seen{};
    for (int line = 0; line < kFunctionCount; ++line) {
        if (line >= result.count)
            return failure(result, stopped.status, stopped.errorNumber, stopped.description);
        const int16_t value = result.values[line];
        // Unmapped lines may repeat, and they are skipped before the range check.
        if (value == kNoInput) continue;
        if (value < 0 || value > kHighestInput)
            return failure(result, ReadStatus::OutOfRange, 9, "Subscript out of range");
        // The range check above keeps this index inside seen.
        if (seen[value])
            return failure(result, ReadStatus::Repeated, 0, "Input used on two lines");
        seen[value] = true;
    }
    return result;
}

ReadResult readMapFile(const std::string& path) {
    struct stat info {};
    // Any stat failure is treated as a missing file and gives the default mapping. A file that
    // exists but cannot be read gives all kNoInput and error 75.
    if (::stat(path.c_str(), &info) != 0) {
        ReadResult missing;
        missing.status = ReadStatus::Missing;
        missing.values = defaultMapping();
        return missing;
    }
    const std::optional<std::string> contents = plat::readWholeFile(path);
    if (!contents) {
        ReadResult unreadable;
        unreadable.values.fill(kNoInput);
        return failure(std::move(unreadable), ReadStatus::Unreadable, 75, "Path/File access error");
    }
    return parseMapText(*contents);
}

// One value per line, each ended by CRLF, which parseMapText reads back as line ends.
std::string formatMapFile(const Mapping& values) {
    std::string text;
    for (const int16_t value : values) {
        text += std::to_string(value);
        text += "\r\n";
    }
    return text;
}

bool writeMapFile(const std::string& path, const Mapping& values) {
    return plat::writeFileAtomic(path, formatMapFile(values));
}

}  // namespace joymap
