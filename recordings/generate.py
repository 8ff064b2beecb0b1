#!/usr/bin/env python3
"""Makes every recording listed in recordings.tsv as a WAV file in the program folder.

    generate.py TSV OUTDIR [--stamps DIR] [-j N] [--force] [--kind KIND]
                [--voice VOICE] [--tempo STRETCH] [NAME ...]

Each row of the table is name, kind (speech | effect | music), space (2d | 3d) and
source. Speech is spoken by flite's "slt" voice (or another, --voice, at another
--tempo, for a player who wants the game re-voiced); effects and music are built with sox
from the recipe in the source column. Every file is mono, 16-bit, 22050 Hz unless
the recipe asks for 44100 Hz.

The generator is incremental: beside each finished file it keeps a stamp made from
the row's text and this script's own hash, and a row whose stamp still matches is
left alone. Rows are made in parallel (-j, 2 by default).

Recipe language (the source column of effects and music):

    [OPTIONS |] TRACK & TRACK & ...

  Tracks are mixed together, all starting at time 0. A track is a series of parts
  played one after another, separated by " then ", optionally followed by
  " >> EFFECTS" (sox effects applied to the whole track). The parts:

    synth ...                      a sox synth effect chain, passed through as written
    rest SECONDS                   silence
    notes WAVE BEAT "N:B N:B ..."  a melody: each note N (scientific notation, "r" for a
                                   rest, "C4+E4+G4" for a chord) lasts B beats of BEAT
                                   seconds; WAVE is a sox synth wave (sine, triangle,
                                   square, sawtooth, pluck...). Optional trailing
                                   key=value words: art (part of the beat that sounds,
                                   0.9), att (attack, 0.005 s), rel (release, 0.05 s).
    drums STEP "k.h.s.h."          a drum pattern, one character per STEP seconds:
                                   k kick, s snare, h hi-hat, o open hat, t tom, . rest
    say "words"                    words spoken by the speech voice

  Options, before a " | ":

    rate=44100        sample rate (22050 by default)
    len=SECONDS       exact length; shorter renders are padded with silence
    loop              the sound is played looping; it is built to end at silence
    loop=wrap         looping music: whatever sounds past len (a reverb tail, a
                      ringing last note) is folded back onto the start
    loop=xfade:SEC    looping drone: the end is cross-faded into the start
    norm=DB           peak level in dBFS (speech -1, effects -1.5, music -4 by default)
    fx="EFFECTS"      sox effects applied after the tracks are mixed
    fade=SECONDS      fade-out at the end of a sound that does not loop (2 ms by default)
"""

import argparse
import array
import concurrent.futures
import hashlib
import os
import shlex
import subprocess
import sys
import tempfile
import wave

KINDS = ("speech", "effect", "music")
SPACES = ("2d", "3d")
DEFAULT_PEAK_DB = {"speech": -1.0, "effect": -1.5, "music": -4.0}
SPEECH_RATE = 22050
VOICE = "slt"

# Trims the silence flite leaves around the words. The words are first brought to a
# known peak, so the threshold sits about 43 dB under the loudest part: above flite's
# noise floor, below the soft endings ("th" of "health", "s" of "points") that a
# higher one clips. The short pads keep chained numbers from running together.
SPEECH_TRIM = ["norm", "-1", "silence", "1", "0.01", "0.2%", "reverse", "silence", "1", "0.01", "0.2%", "reverse"]
SPEECH_PAD = ["pad", "0.01", "0.035"]
SPEECH_TEMPO = "0.92"  # flite's duration stretch: a little brisker than its default


class RecipeError(Exception):
    pass


def run(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise RecipeError("command failed: %s\n%s" % (" ".join(shlex.quote(c) for c in command), result.stderr.strip()))


def sox(*args):
    # -R: repeatable output, so noise is the same on every build.
    run(["sox", "-R", "-V1"] + [str(a) for a in args])


# Parts and tracks are kept as floating-point samples, so that nothing clips before
# the final mix is scaled.
FLOAT = ["-e", "floating-point", "-b", "32"]


def null_synth(path, rate, chain):
    sox("-n", "-r", rate, "-c", "1", *FLOAT, path, *chain)


# --- reading and writing samples ---

def read_samples(path):
    with wave.open(path, "rb") as w:
        if w.getnchannels() != 1 or w.getsampwidth() != 2:
            raise RecipeError("%s: expected mono 16-bit audio" % path)
        frames = w.readframes(w.getnframes())
        rate = w.getframerate()
    samples = array.array("h")
    samples.frombytes(frames)
    if sys.byteorder == "big":
        samples.byteswap()
    return [s / 32768.0 for s in samples], rate


def write_samples(path, samples, rate):
    data = array.array("h", (max(-32767, min(32767, int(round(s * 32767.0)))) for s in samples))
    if sys.byteorder == "big":
        data.byteswap()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data.tobytes())


def normalise(samples, peak_db):
    peak = max((abs(s) for s in samples), default=0.0)
    if peak <= 0.0:
        raise RecipeError("the recording is silent")
    scale = 10.0 ** (peak_db / 20.0) / peak
    return [s * scale for s in samples]


def fade_edges(samples, rate, fade_in, fade_out):
    n_in = min(len(samples), int(rate * fade_in))
    n_out = min(len(samples), int(rate * fade_out))
    for i in range(n_in):
        samples[i] *= i / n_in
    for i in range(n_out):
        samples[len(samples) - 1 - i] *= i / n_out
    return samples


# --- speech ---

def speak(text, path, rate, work):
    handle, raw = tempfile.mkstemp(suffix=".wav", dir=work)
    os.close(handle)
    run(["flite", "-voice", VOICE, "--setf", "duration_stretch=" + SPEECH_TEMPO, "-t", text, "-o", raw])
    sox(raw, "-r", rate, "-c", "1", "-b", "16", path, *SPEECH_TRIM, *SPEECH_PAD)


def make_speech(text, out_path, work):
    spoken = os.path.join(work, "spoken.wav")
    speak(text, spoken, SPEECH_RATE, work)
    samples, rate = read_samples(spoken)
    write_samples(out_path, normalise(samples, DEFAULT_PEAK_DB["speech"]), rate)


# --- recipes ---

def split_outside_quotes(text, separator):
    """Splits text at separator wherever it is not inside double quotes."""
    pieces, start, quoted, i = [], 0, False, 0
    while i < len(text):
        if text[i] == '"':
            quoted = not quoted
        elif not quoted and text.startswith(separator, i):
            pieces.append(text[start:i])
            start = i + len(separator)
            i = start
            continue
        i += 1
    pieces.append(text[start:])
    return [p.strip() for p in pieces]


def parse_options(header):
    options = {}
    for word in shlex.split(header):
        key, _, value = word.partition("=")
        if key not in ("rate", "len", "loop", "norm", "fx", "fade"):
            raise RecipeError("unknown option %r" % key)
        options[key] = value if value else "plain"
    return options


def envelope(duration, attack, release):
    attack = min(attack, duration / 2)
    release = min(release, duration - attack)
    return ["fade", "q", "%.4f" % attack, "%.4f" % duration, "%.4f" % release]


def silence_chain(duration):
    return ["synth", "%.4f" % duration, "sine", "0", "vol", "0"]


def notes_chain(words):
    """Expands a notes part into one sox command of ':'-separated effect chains."""
    if len(words) < 3:
        raise RecipeError("notes needs WAVE BEAT \"N:B ...\"")
    wave_name, beat, melody = words[0], float(words[1]), words[2]
    settings = {"art": 0.9, "att": 0.005, "rel": 0.05}
    for word in words[3:]:
        key, _, value = word.partition("=")
        if key not in settings:
            raise RecipeError("unknown notes setting %r" % key)
        settings[key] = float(value)
    chains = []
    for note in melody.split():
        pitch, _, beats = note.partition(":")
        duration = beat * float(beats or 1)
        sounding = duration * settings["art"]
        if pitch == "r":
            chains.append(silence_chain(duration))
            continue
        chain = []
        for index, tone in enumerate(pitch.split("+")):
            chain += ["synth", "%.4f" % sounding, wave_name] + (["mix"] if index else []) + [tone]
        chain += envelope(sounding, settings["att"], settings["rel"])
        if duration > sounding:
            chain += ["pad", "0", "%.4f" % (duration - sounding)]
        chains.append(chain)
    return chains


DRUMS = {
    "k": (0.22, ["synth", "{d}", "sine", "140-42", "fade", "l", "0.002", "{d}", "{r}"]),
    "s": (0.16, ["synth", "{d}", "whitenoise", "synth", "{d}", "sine", "mix", "190", "lowpass", "6000",
                 "fade", "l", "0.001", "{d}", "{r}", "vol", "0.55"]),
    "h": (0.045, ["synth", "{d}", "whitenoise", "highpass", "7000", "fade", "l", "0.001", "{d}", "{r}", "vol", "0.35"]),
    "o": (0.18, ["synth", "{d}", "whitenoise", "highpass", "6000", "fade", "l", "0.001", "{d}", "{r}", "vol", "0.3"]),
    "t": (0.2, ["synth", "{d}", "sine", "220-110", "fade", "l", "0.002", "{d}", "{r}", "vol", "0.8"]),
}


def drums_chain(words):
    if len(words) != 2:
        raise RecipeError("drums needs STEP \"pattern\"")
    step, pattern = float(words[0]), words[1].replace(" ", "")
    chains = []
    for hit in pattern:
        if hit == ".":
            chains.append(silence_chain(step))
            continue
        if hit not in DRUMS:
            raise RecipeError("unknown drum %r" % hit)
        length, template = DRUMS[hit]
        sounding = min(length, step)
        chain = [w.format(d="%.4f" % sounding, r="%.4f" % (sounding * 0.9)) for w in template]
        if step > sounding:
            chain += ["pad", "0", "%.4f" % (step - sounding)]
        chains.append(chain)
    return chains


def render_chains(path, rate, chains):
    args = []
    for index, chain in enumerate(chains):
        args += ([":"] if index else []) + chain
    null_synth(path, rate, args)


def render_part(part, path, rate, work):
    words = shlex.split(part)
    if not words:
        raise RecipeError("empty part")
    verb, rest = words[0], words[1:]
    if verb == "synth":
        null_synth(path, rate, words)
    elif verb == "rest":
        if len(rest) != 1:
            raise RecipeError("rest needs SECONDS")
        null_synth(path, rate, silence_chain(float(rest[0])))
    elif verb == "notes":
        render_chains(path, rate, notes_chain(rest))
    elif verb == "drums":
        render_chains(path, rate, drums_chain(rest))
    elif verb == "say":
        if len(rest) != 1:
            raise RecipeError('say needs "words"')
        speak(rest[0], path, rate, work)
    else:
        raise RecipeError("unknown part %r" % verb)


def render_track(track, path, rate, work, label):
    body, _, effects = track.partition(" >> ")
    parts = split_outside_quotes(body, " then ")
    paths = []
    for index, part in enumerate(parts):
        part_path = os.path.join(work, "%s-part%d.wav" % (label, index))
        render_part(part, part_path, rate, work)
        paths.append(part_path)
    sox(*paths, *FLOAT, path, *shlex.split(effects))


def fold_loop(samples, rate, mode, length):
    """Makes the sound loop without a click (see the loop option)."""
    if mode.startswith("xfade:"):
        fade = int(float(mode[len("xfade:"):]) * rate)
        total = length if length is not None else len(samples) - fade
        if fade < 1 or len(samples) < total + fade:
            raise RecipeError("loop=xfade needs a render at least len + the fade long")
        out = samples[fade:fade + total]
        for k in range(fade):
            weight = k / fade
            out[total - fade + k] = out[total - fade + k] * (1.0 - weight) + samples[k] * weight
        return out
    if mode == "wrap":
        if length is None:
            raise RecipeError("loop=wrap needs len")
        out = samples[:length] + [0.0] * max(0, length - len(samples))
        for i in range(length, len(samples)):
            out[i % length] += samples[i]
        return out
    if mode == "plain":
        return fit_length(samples, length)
    raise RecipeError("unknown loop mode %r" % mode)


def fit_length(samples, length):
    if length is None:
        return samples
    return samples[:length] + [0.0] * max(0, length - len(samples))


def make_recipe(kind, recipe, out_path, work):
    header, separator, body = recipe.partition(" | ")
    if not separator:
        header, body = "", recipe
    options = parse_options(header)
    rate = int(options.get("rate", 22050))
    if rate not in (22050, 44100):
        raise RecipeError("rate must be 22050 or 44100")
    tracks = split_outside_quotes(body, " & ")
    track_paths = []
    for index, track in enumerate(tracks):
        track_path = os.path.join(work, "track%d.wav" % index)
        render_track(track, track_path, rate, work, "t%d" % index)
        track_paths.append(track_path)
    mixed = os.path.join(work, "mixed.wav")
    inputs = (["-m"] if len(track_paths) > 1 else []) + track_paths
    sox(*inputs, "-e", "signed-integer", "-b", "16", mixed, *shlex.split(options.get("fx", "")), "gain", "-n", "-1")
    samples, _ = read_samples(mixed)
    length = int(round(float(options["len"]) * rate)) if "len" in options else None
    if "loop" in options:
        samples = fold_loop(samples, rate, options["loop"], length)
    else:
        samples = fade_edges(fit_length(samples, length), rate, 0.002, float(options.get("fade", 0.002)))
    peak_db = float(options.get("norm", DEFAULT_PEAK_DB[kind]))
    write_samples(out_path, normalise(samples, peak_db), rate)


# --- the table ---

def read_table(path):
    rows, names = [], set()
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    if not lines or lines[0].split("\t") != ["name", "kind", "space", "source"]:
        raise SystemExit("%s: the first line must be the header name, kind, space, source" % path)
    for number, line in enumerate(lines[1:], start=2):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 4 or not all(f.strip() for f in fields):
            raise SystemExit("%s:%d: expected 4 tab-separated columns" % (path, number))
        name, kind, space, source = fields
        if kind not in KINDS or space not in SPACES:
            raise SystemExit("%s:%d: bad kind or space" % (path, number))
        if name in names:
            raise SystemExit("%s:%d: %s is listed twice" % (path, number, name))
        if any(c in name for c in "/\\ ") or name.startswith("."):
            raise SystemExit("%s:%d: %r is not a usable file name" % (path, number, name))
        names.add(name)
        rows.append((name, kind, space, source, line))
    return rows


def generator_hash():
    with open(os.path.abspath(__file__), "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def row_key(row, gen_hash):
    voice = "%s %s" % (VOICE, SPEECH_TEMPO) if row[1] == "speech" else ""
    return hashlib.sha256((gen_hash + "\n" + voice + "\n" + row[4]).encode("utf-8")).hexdigest()


def is_current(row, out_dir, stamp_dir, key):
    """True when the row's file is there and was made from the row as it is now."""
    out_path = os.path.join(out_dir, row[0] + ".wav")
    stamp_path = os.path.join(stamp_dir, row[0] + ".stamp")
    if not (os.path.exists(out_path) and os.path.exists(stamp_path)):
        return False
    with open(stamp_path, encoding="ascii") as f:
        if f.read().strip() != key:
            return False
    os.utime(out_path)  # newer than the table, so the build sees it as done
    return True


def make_row(row, out_dir, stamp_dir, key):
    name, kind, _, source, _ = row
    out_path = os.path.join(out_dir, name + ".wav")
    stamp_path = os.path.join(stamp_dir, name + ".stamp")
    # Written beside the target and renamed, so a build stopped half-way never leaves half a file.
    partial = out_path + ".tmp"
    with tempfile.TemporaryDirectory(prefix="rec-") as work:
        try:
            if kind == "speech":
                make_speech(source, partial, work)
            else:
                make_recipe(kind, source, partial, work)
        except (RecipeError, ValueError) as error:
            if os.path.exists(partial):
                os.remove(partial)
            return ("failed", "%s: %s" % (name, error))
    os.replace(partial, out_path)
    with open(stamp_path + ".tmp", "w", encoding="ascii") as f:
        f.write(key + "\n")
    os.replace(stamp_path + ".tmp", stamp_path)
    return ("made", name)


def set_voice(voice, tempo):
    global VOICE, SPEECH_TEMPO
    VOICE, SPEECH_TEMPO = voice, tempo


def main():
    parser = argparse.ArgumentParser(description="Makes the game's recordings.")
    parser.add_argument("tsv")
    parser.add_argument("out_dir")
    parser.add_argument("--stamps", help="folder for the per-row stamps (default OUT_DIR/.recordings)")
    parser.add_argument("-j", "--jobs", type=int, default=2)
    parser.add_argument("--force", action="store_true", help="remake every row")
    parser.add_argument("--kind", choices=KINDS, help="make only the rows of this kind")
    parser.add_argument("--voice", default=VOICE, help="flite's voice: a name (slt, awb, rms, kal16) or a .flitevox file")
    parser.add_argument("--tempo", default=SPEECH_TEMPO, help="flite's duration stretch: above 1 is slower")
    parser.add_argument("names", nargs="*", help="make only these rows")
    args = parser.parse_intermixed_args()
    set_voice(args.voice, args.tempo)

    rows = read_table(args.tsv)
    if args.names:
        unknown = set(args.names) - {r[0] for r in rows}
        if unknown:
            raise SystemExit("not in the table: " + ", ".join(sorted(unknown)))
        rows = [r for r in rows if r[0] in args.names]
    if args.kind:
        rows = [r for r in rows if r[1] == args.kind]
    stamp_dir = args.stamps or os.path.join(args.out_dir, ".recordings")
    os.makedirs(args.out_dir, exist_ok=True)
    os.makedirs(stamp_dir, exist_ok=True)
    gen_hash = generator_hash()

    keys = {row[0]: row_key(row, gen_hash) for row in rows}
    stale = [row for row in rows if args.force or not is_current(row, args.out_dir, stamp_dir, keys[row[0]])]
    if stale:
        print("recordings: making %d of %d with flite and sox" % (len(stale), len(rows)), flush=True)

    made, failures = [], []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        jobs = [pool.submit(make_row, row, args.out_dir, stamp_dir, keys[row[0]]) for row in stale]
        # One line per recording as it is done, so a first build never sits silent for minutes.
        for done, job in enumerate(concurrent.futures.as_completed(jobs), 1):
            outcome, what = job.result()
            (made if outcome == "made" else failures).append(what)
            print("recordings: %*d/%d %s%s" % (len(str(len(stale))), done, len(stale), what,
                                               "" if outcome == "made" else " (failed)"), flush=True)
    if made:
        print("recordings: made %d of %d" % (len(made), len(rows)))
    for failure in failures:
        print("recordings: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
