// Converting between the list's assignment texts and the mapping file's numbers.
#include "joystick/tool/assignments.h"

#include "joystick/mapfile.h"

#include <cmath>

namespace tool {
namespace {

constexpr std::array<const char*, 4> kDirections = {"Up", "Down", "Left", "Right"};

}  // namespace

QString inputText(int input) {
    if (input >= joymap::kStickUp && input <= joymap::kStickRight)
        return QString::fromLatin1(kDirections[input - joymap::kStickUp]);
    return QStringLiteral("Button %1").arg(input + 1);
}

std::optional<QString> textForValue(int value) {
    if (value == joymap::kNoInput) return std::nullopt;
    // Numbers below -1 name no input either, so they show like those above 18.
    if (value < joymap::kNoInput || value > joymap::kHighestInput) return QString();
    return inputText(value);
}

int valueForText(QStringView assignment) {
    if (assignment == QLatin1String(kNotDefined)) return joymap::kNoInput;
    for (int i = 0; i < int(kDirections.size()); ++i)
        if (assignment == QLatin1String(kDirections[i])) return joymap::kStickUp + i;
    // "Button 3": the number after "Button "; any other text reads as 0 there, so it saves as -1.
    const QStringView number = assignment.size() > 7 ? assignment.mid(7) : QStringView();
    return static_cast<int>(std::lround(leadingNumber(number))) - 1;
}

double leadingNumber(QStringView text) {
    qsizetype at = 0;
    while (at < text.size() && text[at].isSpace()) ++at;
    const qsizetype start = at;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) ++at;
    const qsizetype digitsStart = at;
    while (at < text.size() && text[at].isDigit()) ++at;
    bool hasDigits = at > digitsStart;
    if (at < text.size() && text[at] == u'.') {
        const qsizetype fractionStart = ++at;
        while (at < text.size() && text[at].isDigit()) ++at;
        hasDigits = hasDigits || at > fractionStart;
    }
    if (!hasDigits) return 0.0;
    bool ok = false;
    const double value = text.mid(start, at - start).toString().toDouble(&ok);
    return ok ? value : 0.0;
}

}  // namespace tool
