#!/usr/bin/env python3
"""Measures switch-sim on its pseudo-terminal: paced line rate of a read answer, and CPU used while idle.

Usage: bench/link/sim_line_rate.py [path/to/switch-sim]   (default build/bin/switch-sim)
"""
import os
import select
import subprocess
import sys
import time
import tty

READ_REQUEST = bytes.fromhex("FC5AA555AAFF")
READ_ANSWER_BYTES = 64 * 12 + 29


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    sim_path = sys.argv[1] if len(sys.argv) > 1 else "build/bin/switch-sim"
    sim = subprocess.Popen([sim_path, "--heartbeat-ms", "0"], stdin=subprocess.PIPE,
                           stdout=subprocess.PIPE, text=True)
    try:
        path = sim.stdout.readline().strip().split(": ", 1)[1]
        fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(fd)
        start = time.monotonic()
        os.write(fd, READ_REQUEST)
        received = 0
        while received < READ_ANSWER_BYTES and time.monotonic() - start < 15:
            ready, _, _ = select.select([fd], [], [], 1.0)
            if ready:
                received += len(os.read(fd, 4096))
        elapsed = time.monotonic() - start
        print(f"read answer: {received} bytes in {elapsed:.2f} s = {received / elapsed:.0f} bytes/s "
              f"(2400 baud 8N1 carries 240)")
        before = cpu_seconds(sim.pid)
        time.sleep(5)
        print(f"idle: {cpu_seconds(sim.pid) - before:.3f} s of CPU in 5 s")
        os.close(fd)
    finally:
        sim.kill()
        sim.wait()


if __name__ == "__main__":
    main()
