# The game's own figures: the cost of one pass with every table full, how much faster
# than real time the fake machine plays a game, and how soon a key's sound starts.
cb_bench(bench_game bench/game_pass.cpp LIBS cbgame cbfake cbreal cbtestsupport)
