#!/usr/bin/env python3
"""The score server under attack, on 127.0.0.1: how long a normal top-ten request takes
and how much memory the server holds while hostile clients are connected.

    bench/server_attack.py [build folder] [--seconds S] [--slow N] [--flood N]
    bench/server_attack.py --url http://127.0.0.1:PORT/ --pid PID   (a server already running)

Three phases of S seconds each (default 10): no attack; N slow clients (default 500, ten from each of many loopback addresses), each
sending a request line one byte every 2 s and opening a new connection whenever the server
drops one; N flooders (default 8), each posting a chunked body of zeros as fast as it can
and starting again whenever the server drops it. In each phase a normal client asks for
the top ten of a difficulty 20 times a second over a new connection each time, as the game
does; the 50th and 99th percentiles and the largest time are printed with the server's
resident memory (largest of samples every 50 ms). Goals: the 99th percentile at most
100 ms with 500 slow clients, at most 100 MB resident during the flood.
"""
import argparse
import asyncio
import multiprocessing
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time

TOP_TEN = ("GET /view_positional.php?InTop=10&GameName=clatterbox&GameID=Cbx7Rq4&GameDifficulty=8 "
           "HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n").encode()


def resident_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def attacker_address(group, i):
    """Attackers come from many addresses of the loopback network (10 clients to each), as
    they would from the internet; the normal client comes from 127.0.0.1."""
    return f"127.0.{group}.{1 + i // 10}"


def top_ten_once(host, port, timeout=5.0):
    """Seconds for one top-ten request over a new connection; None when it failed."""
    start = time.perf_counter()
    try:
        with socket.create_connection((host, port), timeout=timeout) as s:
            s.sendall(TOP_TEN)
            reply = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                reply += chunk
        if not reply.startswith(b"HTTP/1.1 200"):
            return None
    except OSError:
        return None
    return time.perf_counter() - start


async def slow_client(host, port, source, stop_at, counts):
    """One connection after another, each sending its request line a byte every 2 s."""
    text = b"GET /view_positional.php?InTop=10&GameName=clatterbox" + b"x" * 100000
    while time.monotonic() < stop_at:
        try:
            reader, writer = await asyncio.open_connection(host, port, local_addr=(source, 0))
        except OSError:
            await asyncio.sleep(0.5)
            continue
        counts["opened"] += 1
        dropped = False
        try:
            for byte in text:
                if time.monotonic() >= stop_at:
                    break
                writer.write(bytes([byte]))
                await writer.drain()
                try:
                    if await asyncio.wait_for(reader.read(4096), 2.0) == b"":
                        dropped = True
                        break
                except asyncio.TimeoutError:
                    pass
        except OSError:
            dropped = True
        writer.close()
        counts["dropped by the server"] += dropped


def run_slow(host, port, clients, seconds, result):
    async def main():
        stop_at = time.monotonic() + seconds
        counts = {"opened": 0, "dropped by the server": 0}
        tasks = []
        for i in range(clients):
            source = attacker_address(1, i)
            tasks.append(asyncio.create_task(slow_client(host, port, source, stop_at, counts)))
            await asyncio.sleep(0.002)
        await asyncio.gather(*tasks)
        result.put(counts)
    asyncio.run(main())


def flooder(host, port, source, stop_at, sent):
    chunk = b"%x\r\n" % 65536 + b"\0" * 65536 + b"\r\n"
    while time.monotonic() < stop_at:
        try:
            with socket.create_connection((host, port), timeout=2, source_address=(source, 0)) as s:
                s.sendall(b"POST /update_blah.php HTTP/1.1\r\nHost: bench\r\nTransfer-Encoding: chunked\r\n\r\n")
                while time.monotonic() < stop_at:
                    s.sendall(chunk)
                    sent[0] += len(chunk)
        except OSError:
            time.sleep(0.01)


def run_flood(host, port, clients, seconds, result):
    stop_at = time.monotonic() + seconds
    sent = [0]
    threads = [threading.Thread(target=flooder, args=(host, port, attacker_address(2, i), stop_at, sent))
               for i in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    result.put({"MB handed to the kernel": round(sent[0] / 1048576)})


def measure(name, host, port, pid, seconds, attack=None):
    result = multiprocessing.Queue()
    attacker = None
    if attack:
        attacker = multiprocessing.Process(target=attack, args=(host, port, *(), seconds + 2, result))
        attacker.start()
        time.sleep(2)  # let the attack build up
    times, failures, most_mb = [], 0, resident_mb(pid)
    sampling = True

    def sample():
        nonlocal most_mb
        while sampling:
            most_mb = max(most_mb, resident_mb(pid))
            time.sleep(0.05)
    sampler = threading.Thread(target=sample)
    sampler.start()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        took = top_ten_once(host, port)
        if took is None:
            failures += 1
        else:
            times.append(took)
        time.sleep(0.05)
    sampling = False
    sampler.join()
    extra = ""
    if attacker:
        attacker.join()
        extra = " " + str(result.get())
    times.sort()
    pick = lambda q: times[min(len(times) - 1, int(q * len(times)))] * 1000 if times else float("nan")
    print(f"{name:28} top ten: {len(times)} answered, {failures} failed, median {pick(0.5):.1f} ms, "
          f"99th percentile {pick(0.99):.1f} ms, largest {pick(1.0):.1f} ms; "
          f"resident at most {most_mb:.1f} MB{extra}", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--url")
    parser.add_argument("--pid", type=int)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--slow", type=int, default=500)
    parser.add_argument("--flood", type=int, default=8)
    args = parser.parse_args()

    server = None
    work = tempfile.TemporaryDirectory()
    if args.url:
        url, pid = args.url, args.pid
    else:
        program = os.path.join(args.build, "bin", "scoreserver")
        server = subprocess.Popen([program, "--port", "0", "--db", os.path.join(work.name, "scores.db")],
                                  stdout=subprocess.PIPE, text=True)
        url = server.stdout.readline().split()[-1]
        pid = server.pid
        # The access log must not fill the pipe.
        threading.Thread(target=lambda: [None for _ in server.stdout], daemon=True).start()
    host, port = re.match(r"http://([^:/]+):(\d+)/", url).groups()
    port = int(port)
    with open("/proc/loadavg") as load:
        print(f"server at {url}, {os.cpu_count()} cores, load average {load.read().split()[0]}", flush=True)

    measure("no attack", host, port, pid, args.seconds)
    measure(f"{args.slow} slow clients", host, port, pid, args.seconds,
            lambda h, p, s, r: run_slow(h, p, args.slow, s, r))
    measure(f"{args.flood} chunked body floods", host, port, pid, args.seconds,
            lambda h, p, s, r: run_flood(h, p, args.flood, s, r))
    if server:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
