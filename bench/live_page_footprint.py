#!/usr/bin/env python3
"""What the live page and /metrics cost the headless logger, and how soon a
cycle reaches a browser.

    live_page_footprint.py LOGGER [--seconds S]    (default 60)

Runs the real logger on the simulated board, acquiring six circuits into a
CSV file, twice for S seconds: once without --http, once with --http while a
headless Chromium shows the page and a scraper fetches /metrics every second.
For each run: the logger's CPU (utime + stime from /proc over the S seconds,
as a share of one core) and its resident memory at the end (VmRSS). In the
second run the browser also notes, for each cycle event, how long after the
cycle's time (taken in the collect step) it arrived: median and 90th
percentile. Exits 1 when a figure is over budget: 0.6 % of a core, 25 MB
resident, 20 ms median."""
import argparse
import json
import os
import signal
import socket
import statistics
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from page_in_browser import Browser, listening, start, stop, wait_for  # noqa: E402

CPU_BUDGET_PERCENT = 0.6
RSS_BUDGET_KB = 25 * 1024
LATENCY_BUDGET_MS = 20.0

# A stream of the page's own kind, noting each cycle's delay in the browser.
LATENCY_PROBE = """window.delays = []; const probe = new EventSource('/events');
probe.onmessage = m => { const d = JSON.parse(m.data);
  if (d.type === 'cycle' && d.utcMs !== null) window.delays.push(Date.now() - d.utcMs); }; 'ok'"""


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def rss_kb(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def measure(logger, seconds, folder, with_page):
    port = free_port()
    argv = [logger, "--simulate", "--circuits", "1,2,3,4,5,6", "--gain", "10", "--record",
            os.path.join(folder, f"run-{with_page}.csv"), "--duration", str(seconds + 8)]
    if with_page:
        argv += ["--http", f"127.0.0.1:{port}"]
    process = start(argv, stdout=open(os.devnull, "w"), stderr=open(os.devnull, "w"))
    browser, scraping = None, threading.Event()
    try:
        time.sleep(3)  # identified and acquiring
        if with_page:
            wait_for("the logger listening", lambda: listening(port), 20)
            profile = tempfile.mkdtemp(prefix="cs-bench-", dir=folder)
            browser = Browser(profile)
            browser.call("Page.navigate", url=f"http://127.0.0.1:{port}/")
            time.sleep(1)
            browser.evaluate(LATENCY_PROBE)

            def scrape():
                while not scraping.wait(1.0):
                    urllib.request.urlopen(f"http://127.0.0.1:{port}/metrics", timeout=5).read()

            threading.Thread(target=scrape, daemon=True).start()
        before, started = cpu_seconds(process.pid), time.monotonic()
        time.sleep(seconds)
        used, wall = cpu_seconds(process.pid) - before, time.monotonic() - started
        figures = {"cpu_percent": 100 * used / wall, "rss_kb": rss_kb(process.pid)}
        if browser:
            delays = json.loads(browser.evaluate("JSON.stringify(window.delays)"))
            figures["events"] = len(delays)
            figures["median_ms"] = statistics.median(delays)
            figures["p90_ms"] = sorted(delays)[int(0.9 * (len(delays) - 1))]
        return figures
    finally:
        scraping.set()
        if browser:
            browser.close()
        stop(process, signal.SIGINT)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("logger")
    parser.add_argument("--seconds", type=int, default=60)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="cs-bench-") as folder:
        plain = measure(args.logger, args.seconds, folder, False)
        page = measure(args.logger, args.seconds, folder, True)
    print(f"without --http: CPU {plain['cpu_percent']:.2f} % of one core, RSS {plain['rss_kb']} KiB")
    print(f"with --http, a page open and /metrics scraped each second: CPU {page['cpu_percent']:.2f} % of one core, "
          f"RSS {page['rss_kb']} KiB")
    print(f"cycle event in the browser after the collect step: median {page['median_ms']:.1f} ms, "
          f"90th percentile {page['p90_ms']:.1f} ms ({page['events']} events)")
    over = (page["cpu_percent"] > CPU_BUDGET_PERCENT or page["rss_kb"] > RSS_BUDGET_KB
            or page["median_ms"] > LATENCY_BUDGET_MS)
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
