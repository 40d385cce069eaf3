#!/usr/bin/env python3
"""The live page in a headless Chromium, across a restart of the program.

    page_in_browser.py PORT SCREENSHOT PROGRAM ARGS...

Starts PROGRAM ARGS (which serve the page on 127.0.0.1:PORT), opens the page
in Chromium with a profile of its own and reads what it shows through the
DevTools protocol: the first cycle shown, the next one, then, after the
program was stopped and started again with the same arguments ("{n}" in them
becomes 1, then 2), a cycle of the new run. Keeps a screenshot of the page
as it shows the second cycle. Prints one JSON object: {"shown": [state,
state, state], "lost": whether the page said so while the program was away};
a state holds the cycle's time and per circuit its readouts' texts and
colours. Every process it starts is killed when it ends, also on failure;
each wait is bounded. Status 1 with a line on what did not happen."""
import base64
import ctypes
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

import websocket

PR_SET_PDEATHSIG = 1


def die_with_parent():
    # A test that kills this script (its time is up) takes the children along.
    ctypes.CDLL("libc.so.6").prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def start(argv, **kwargs):
    return subprocess.Popen(argv, preexec_fn=die_with_parent, start_new_session=True, **kwargs)


def stop(process, sig=signal.SIGKILL):
    if process and process.poll() is None:
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            pass
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def wait_for(what, condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise RuntimeError(f"within {seconds} s: {what}")


def listening(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
        return True
    except OSError:
        return False


class Browser:
    def __init__(self, profile):
        argv = ["/usr/bin/chromium", "--headless=new", "--disable-gpu", "--no-first-run",
                "--no-default-browser-check", "--remote-debugging-port=0", "--remote-allow-origins=*",
                f"--user-data-dir={profile}", "--window-size=1100,700", "about:blank"]
        if os.geteuid() == 0:
            argv.insert(1, "--no-sandbox")
        self.process = start(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(profile, "DevToolsActivePort")
        port = wait_for("Chromium's DevTools port",
                        lambda: os.path.exists(port_file) and open(port_file).read().split("\n")[0], 20)
        pages = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=5))
        target = next(p for p in pages if p["type"] == "page")
        self.socket = websocket.create_connection(target["webSocketDebuggerUrl"], timeout=10, suppress_origin=True)
        self.next_id = 0

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            reply = json.loads(self.socket.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply["result"]

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return result["result"].get("value")

    def close(self):
        try:
            self.socket.close()
        finally:
            stop(self.process)


# What the page shows, as plain values.
PAGE_STATE = """JSON.stringify({
  cycle: document.getElementById('cycle-time').textContent.replace('last cycle ', ''),
  connection: document.getElementById('connection').textContent,
  state: document.getElementById('state').textContent,
  circuits: Array.from(document.querySelectorAll('#readouts tbody tr')).map(r => ({
    circuit: Number(r.id.replace('circuit-', '')),
    current: r.querySelector('.current').textContent,
    currentColour: getComputedStyle(r.querySelector('.current')).color,
    voltage: r.querySelector('.voltage').textContent,
    voltageColour: getComputedStyle(r.querySelector('.voltage')).color,
    sparkline: r.querySelector('polyline').getAttribute('points') || ''}))})"""


def main():
    port, screenshot, program = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    profile = tempfile.mkdtemp(prefix="cs-page-")
    logger = browser = None
    try:
        arguments = lambda n: [a.replace("{n}", str(n)) for a in program]
        logger = start(arguments(1), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the program listening", lambda: listening(port), 20)
        browser = Browser(profile)
        browser.call("Page.navigate", url=f"http://127.0.0.1:{port}/")
        state = lambda: json.loads(browser.evaluate(PAGE_STATE) or "null")
        first = wait_for("a cycle on the page", lambda: (s := state()) and s["cycle"] and s["circuits"] and s, 20)
        second = wait_for("the next cycle on the page",
                          lambda: (s := state()) and s["cycle"] > first["cycle"] and s, 20)
        shot = browser.call("Page.captureScreenshot", format="png")
        with open(screenshot, "wb") as out:
            out.write(base64.b64decode(shot["data"]))
        stop(logger, signal.SIGINT)
        lost = wait_for("the page saying the program is away", lambda: state()["connection"] != "", 20)
        restarted = time.time()
        logger = start(arguments(2), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the program listening again", lambda: listening(port), 20)
        stamp = time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(restarted))
        third = wait_for("a cycle of the new run on the page",
                         lambda: (s := state()) and s["cycle"] > stamp and s["connection"] == "" and s, 30)
        stop(logger, signal.SIGINT)
        print(json.dumps({"shown": [first, second, third], "lost": bool(lost)}))
        return 0
    except Exception as error:
        print(f"page_in_browser: {error}")
        return 1
    finally:
        if browser:
            browser.close()
        stop(logger)
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
