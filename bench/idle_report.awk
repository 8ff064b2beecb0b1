# The report of bench/game_idle_cpu.sh from its samples: processor ticks of the whole
# program (a, b), of its main thread (am, bm) and of OpenAL's mixing threads (aa, ba)
# before and after, the wall times (s, e), ticks per second (t). The goal is for the
# whole program, OpenAL's mixer included: the player's machine pays for both.
BEGIN {
    wall = e - s
    share = 100 / t / wall
    whole = (b - a) * share
    main = (bm - am) * share
    printf "idle %s, %.1f s: whole program %.2f%% of one core, game thread %.2f%%\n", mode, wall, whole, main
    if (openal != "") {
        al = (ba - aa) * share
        printf "OpenAL mixing threads (%s): %.2f%%; the game without them: %.2f%%\n", openal, al, whole - al
    }
    printf "%s: %s\n", (mode == "level" ? "a game was running" : "the menu was running"), ran
    printf "goal: the whole program at most 2%% of one core -> %s\n", (whole <= 2 ? "met" : "not met")
}
