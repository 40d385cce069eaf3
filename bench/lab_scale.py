#!/usr/bin/env python3
"""A lab on one machine: N headless loggers on simulated boards publishing to
one mosquitto broker, and a subscriber. Prints per-process CPU and memory of
the loggers, the broker's CPU, and the latency from a cycle's collect step
(its timestamp) to the subscriber's receipt, median and 99th percentile.

  python3 bench/lab_scale.py --program build/src/currentsense [--loggers 20] [--seconds 60]

The broker (Debian's /usr/sbin/mosquitto) and the subscriber
(/usr/bin/mosquitto_sub) are started on a free loopback port with a
temporary configuration and stopped at the end, also on failure.
"""

import argparse
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, seconds=5.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.2):
                return True
        except OSError:
            time.sleep(0.05)
    return False


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def status_kib(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key):
                return int(line.split()[1])
    return -1


def proportional_kib(pid):
    """Pss: the shared library pages split among the processes that map them."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1


def percentile(values, p):
    ordered = sorted(values)
    k = max(0, min(len(ordered) - 1, round(p / 100 * (len(ordered) - 1))))
    return ordered[k]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--loggers", type=int, default=20)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--settle", type=float, default=5)
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="cs-lab-")
    processes = []
    try:
        port = free_port()
        with open(f"{folder}/mosquitto.conf", "w") as conf:
            conf.write(f"listener {port} 127.0.0.1\nallow_anonymous true\n")
        broker = subprocess.Popen(["/usr/sbin/mosquitto", "-c", f"{folder}/mosquitto.conf"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        processes.append(broker)
        if not wait_for_port(port):
            sys.exit("mosquitto did not listen")
        received = open(f"{folder}/received.txt", "w")
        subscriber = subprocess.Popen(
            ["stdbuf", "-oL", "/usr/bin/mosquitto_sub", "-h", "127.0.0.1", "-p", str(port), "-q", os.environ.get("LAB_SCALE_SUB_QOS", "1"), "-t", "lab/+/cycle",
             "-F", "MSG %U %t %p"], stdout=received, stderr=subprocess.DEVNULL)
        processes.append(subscriber)
        time.sleep(0.5)

        duration = args.settle + args.seconds + 3
        loggers = []
        for n in range(args.loggers):
            logger = subprocess.Popen(
                [args.program, "--headless", "--simulate", "--circuits", "1,2,3,4,5,6", "--gain", "25",
                 "--duration", f"{duration:.0f}", "--record", f"{folder}/b{n:03d}.csv",
                 "--mqtt", f"mqtt://127.0.0.1:{port}", "--mqtt-topic", f"lab/b{n:03d}"],
                stdout=subprocess.DEVNULL, stderr=open(f"{folder}/b{n:03d}.err", "w"))
            loggers.append(logger)
            processes.append(logger)

        time.sleep(args.settle)
        watched = {"broker": broker.pid, **{f"b{n:03d}": p.pid for n, p in enumerate(loggers)}}
        cpu0 = {k: cpu_seconds(pid) for k, pid in watched.items()}
        t0 = time.monotonic()
        received_at_start = os.path.getsize(f"{folder}/received.txt")
        time.sleep(args.seconds)
        cpu1 = {k: cpu_seconds(pid) for k, pid in watched.items()}
        wall = time.monotonic() - t0
        rss = {k: status_kib(pid, "VmRSS:") for k, pid in watched.items()}
        peak = {k: status_kib(pid, "VmHWM:") for k, pid in watched.items()}
        pss = {k: proportional_kib(pid) for k, pid in watched.items()}
        statuses = [p.wait(timeout=60) for p in loggers]
        time.sleep(1)
        subscriber.terminate()
        subscriber.wait()
        received.close()

        # Latency: receipt time minus the cycle's own time (its first line's
        # timestamp, taken at the collect step), for the messages received
        # while measuring.
        latencies = []
        messages = {}
        with open(f"{folder}/received.txt") as f:
            f.seek(received_at_start)
            f.readline()  # may be a partial line
            for line in f:
                if not line.startswith("MSG "):
                    continue
                _, recv, topic, first = line.split(" ", 3)
                cycle_ns = int(first.rsplit(" ", 1)[1])
                latencies.append(float(recv) - cycle_ns / 1e9)
        with open(f"{folder}/received.txt") as f:
            for line in f:
                if line.startswith("MSG "):
                    topic = line.split(" ", 3)[2]
                    messages[topic] = messages.get(topic, 0) + 1
        rows = {}
        for n in range(args.loggers):
            with open(f"{folder}/b{n:03d}.csv") as f:
                rows[f"lab/b{n:03d}/cycle"] = sum(1 for line in f if line[:1].isdigit())
        missing = sum(max(0, rows[t] - messages.get(t, 0)) for t in rows)

        logger_cpu = [100 * (cpu1[k] - cpu0[k]) / wall for k in watched if k != "broker"]
        logger_rss = [rss[k] / 1024 for k in watched if k != "broker"]
        logger_peak = [peak[k] / 1024 for k in watched if k != "broker"]
        print(f"{args.loggers} loggers x 6 circuits on simulated boards, one broker, {wall:.1f} s measured "
              f"after {args.settle:.0f} s settling; {os.cpu_count()} cores, load average "
              f"{os.getloadavg()[0]:.1f}")
        print(f"  logger CPU      median {statistics.median(logger_cpu):.3f} %  max {max(logger_cpu):.3f} % of one core")
        print(f"  logger resident median {statistics.median(logger_rss):.1f} MiB  max {max(logger_rss):.1f} MiB"
              f"  (peak max {max(logger_peak):.1f} MiB); proportional (Pss) median "
              f"{statistics.median(pss[k] for k in watched if k != 'broker') / 1024:.1f} MiB")
        print(f"  broker CPU      {100 * (cpu1['broker'] - cpu0['broker']) / wall:.3f} % of one core,"
              f" resident {rss['broker'] / 1024:.1f} MiB")
        print(f"  messages        {len(latencies)} while measured ({len(latencies) / wall:.1f}/s),"
              f" {sum(messages.values())} in all for {sum(rows.values())} recorded rows; missing {missing}")
        if latencies:
            print(f"  latency collect step -> subscriber: median {1000 * statistics.median(latencies):.2f} ms,"
                  f" p99 {1000 * percentile(latencies, 99):.2f} ms, max {1000 * max(latencies):.2f} ms")
        print(f"  logger exit statuses: {sorted(set(statuses))}")
        if os.environ.get("LAB_SCALE_DETAIL"):
            per_topic = {}
            with open(f"{folder}/received.txt") as f:
                for line in f:
                    if line.startswith("MSG "):
                        _, recv, topic, first = line.split(" ", 3)
                        per_topic.setdefault(topic, []).append(float(recv) - int(first.rsplit(" ", 1)[1]) / 1e9)
            for topic, lat in sorted(per_topic.items()):
                print(topic, " ".join(f"{1000 * x:.0f}" for x in lat[:40]))
        return 0 if missing == 0 and set(statuses) == {0} else 1
    finally:
        for p in processes:
            if p.poll() is None:
                p.send_signal(signal.SIGKILL)
                p.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
