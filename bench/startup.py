#!/usr/bin/env python3
"""Start-up and idle cost of ardelo-config, measured against a module played here.

Over ten runs: the time from process start to the first handshake bytes on the
pseudo-terminal, and to the session opening ("CONECTADO": the program then asks for
the reports and the read-back); then, while linked and idle, the CPU the program
uses and its peak memory. Prints the medians.

usage: bench/startup.py [path/to/ardelo-config] [runs]
"""
import os, select, statistics, subprocess, sys, termios, time, tty, tempfile

APP = sys.argv[1] if len(sys.argv) > 1 else "build/src/app/ardelo-config"
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 10
IDLE_SECONDS = 6.0
VERSION = b"+ver:ArdeloTex GPRS Ver 2.07:SIM\r"
READBACK = (b"+100:7\r+120:10001\r+130:2\r+131:192.0.2.10/5000\r+132:123456\r+133:10\r"
            b"+140:2\r+141:198.51.100.20/9000\r+142:1234\r+143:30\r+144:1\r+180:1234\r+1xx:ok\r")
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def one_run():
    master, slave = os.openpty()
    tty.setraw(slave)
    path = os.ttyname(slave)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
               XDG_CONFIG_HOME=tempfile.mkdtemp(prefix="ardelo-bench-"))
    start = time.monotonic()
    proc = subprocess.Popen([APP, "--port", path], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    received = b""
    first_handshake = linked = None
    deadline = start + 20
    try:
        while time.monotonic() < deadline and linked is None:
            ready, _, _ = select.select([master], [], [], 0.5)
            if not ready:
                continue
            received += os.read(master, 4096)
            now = time.monotonic()
            if first_handshake is None and b"\rsp+ver\r" in received:
                first_handshake = now - start
                os.write(master, VERSION)
            if first_handshake is not None and b"\rsp+1xx\r" in received:
                linked = now - start
                os.write(master, READBACK)
        if linked is None:
            raise RuntimeError("the program never linked")
        # Linked and idle: answer the keep-alive as a module would.
        time.sleep(1.0)
        cpu0, t0 = cpu_seconds(proc.pid), time.monotonic()
        while time.monotonic() - t0 < IDLE_SECONDS:
            ready, _, _ = select.select([master], [], [], 0.2)
            if ready and b"sp+ver" in os.read(master, 4096):
                os.write(master, VERSION)
        cpu_share = (cpu_seconds(proc.pid) - cpu0) / (time.monotonic() - t0)
        return first_handshake, linked, cpu_share, peak_kib(proc.pid)
    finally:
        proc.terminate()
        proc.wait(5)
        os.close(master)
        os.close(slave)


def main():
    results = [one_run() for _ in range(RUNS)]
    med = lambda i: statistics.median(r[i] for r in results)
    print(f"runs: {RUNS}")
    print(f"first handshake after start: median {med(0) * 1000:.0f} ms "
          f"(min {min(r[0] for r in results) * 1000:.0f}, max {max(r[0] for r in results) * 1000:.0f})")
    print(f"CONECTADO after start:       median {med(1) * 1000:.0f} ms")
    print(f"CPU while linked and idle:   median {med(2) * 100:.2f} % of one core")
    print(f"peak memory:                 median {med(3) / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
