// "highscor.dat" as the game parses it at start-up, a score filed into the table read, the
// best score spoken, and the table written and parsed back. The last bytes of the input
// give the score and the difficulty; the rest is the file.
#include "fuzz/fuzz_support.h"
#include "game/files.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int32_t score = input.ConsumeIntegral<int32_t>();
    const int32_t difficulty = input.ConsumeIntegralInRange<int32_t>(1, 3);
    const std::string file = input.ConsumeRemainingBytesAsString();

    const gamefiles::Parsed<gamefiles::HighScoreTable> parsed = gamefiles::parseHighScoreText(file);
    fuzz::check(parsed.value.has_value() != !parsed.error.empty(), "a refusal without a reason, or a reason with a value");

    auto run = fuzz::newGame();
    frmMain& game = run->game;
    game.arrHighScores = parsed.value.value_or(gamefiles::HighScoreTable{});
    game.lngScore = score;
    game.lngLevel = 1;
    game.lngDifficulty = difficulty;
    game.fileHighScore();
    fuzz::check(game.intFiledPosition >= 0 && game.intFiledPosition <= 10, "filed outside the top ten");
    fuzz::check(game.intFiledPosition == 0 || game.arrHighScores[game.intFiledPosition][1][difficulty] == score,
                "the filed position does not hold the score");
    for (int d = 1; d <= 3; ++d) {
        game.lngNumberToSay = game.arrHighScores[1][1][d];
        game.stopSpeech();
        game.sayNumber(false);
        game.stopSpeech();
        game.sayNumber(true);
    }

    const gamefiles::Parsed<gamefiles::HighScoreTable> back =
        gamefiles::parseHighScoreText(gamefiles::formatHighScoreFile(game.arrHighScores));
    fuzz::check(back.value == game.arrHighScores, "the table changed on its way back");
    return 0;
}
