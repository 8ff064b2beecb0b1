# The report of bench/game_idle_cpu.sh from its samples: processor ticks of the whole
# program (a, b), of its main thread (am, bm) and of OpenAL's mixing threads (aa, ba)
# before and after, the game thread's voluntary context switches (aw, bw), the wall times
# (s, e), ticks per second (t). The goal is for the whole program, OpenAL's mixer included:
# the player's machine pays for both. Waiting (a level or the menu) may cost at most 1% of
# one core, walking 2.5%.
BEGIN {
    wall = e - s
    share = 100 / t / wall
    whole = (b - a) * share
    main = (bm - am) * share
    printf "%s, %.1f s: whole program %.2f%% of one core, game thread %.2f%%\n", mode, wall, whole, main
    if (aw != "" && bw != "") printf "game thread wake-ups: %.0f a second\n", (bw - aw) / wall
    if (openal != "") {
        al = (ba - aa) * share
        printf "OpenAL mixing threads (%s): %.2f%%; the game without them: %.2f%%\n", openal, al, whole - al
    }
    printf "%s: %s\n", (mode == "menu" ? "the menu was running" : "a game was running"), ran
    goal = (mode == "walking" ? 2.5 : 1)
    printf "goal: the whole program at most %g%% of one core -> %s\n", goal, (whole <= goal ? "met" : "not met")
}
