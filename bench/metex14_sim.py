#!/usr/bin/env python3
"""A polled serial multimeter of the "metex14" kind on a pseudo-terminal.

The host sends "D"; the meter answers with one 14-byte reading in ASCII:
two letters of function, a space, the value in six places with its sign (a
space when positive) and decimal point, the unit in four places, and a
carriage return:

    "DC  1.234   V\\r"      "DC -0.512   V\\r"

Every request gets the next value of a fixed sequence of DC volts, sent at
the pace of the line the host set (ten bit times a character: start bit,
seven data bits, two stop bits; 117 ms a reading at 1200 baud), as a meter's
UART would send it; with --instant the whole reading goes at once, and the
host polls as fast as it can read. Each reply is logged to --log as
"<request number> <value>", which is how bench/peers.sh checks that what the
host's program printed is what was sent.

Prints the serial end's path on its first line and runs until SIGINT or
SIGTERM; on the way out it writes one last log line, the line settings the
host had made when its first request came ("line 1200 baud, 2 stop bits"),
since the driver must set its meter's rate for a real one to answer (a
pseudo-terminal keeps the rate and the stop bits, not the character size or
parity).

    python3 bench/metex14_sim.py [--log FILE]
"""

import argparse
import os
import select
import signal
import sys
import time
import termios
import tty

REQUEST = b"D"


def reading(n):
    """The n-th value (from 0): steps of 0.001 V through -1.999 .. +1.999 V,
    so signs, zeros and every digit position all occur."""
    millivolts = (n * 1237) % 3999 - 1999
    return millivolts / 1000.0


def packet(volts):
    # Value field: sign or space, then four digits and a point ("-1.234").
    text = f"{'-' if volts < 0 else ' '}{abs(volts):.3f}"
    frame = f"DC {text}   V\r"
    assert len(frame) == 14 and len(text) == 6, frame
    return frame.encode("ascii")


BAUD_NAMES = {getattr(termios, f"B{b}"): b for b in (300, 600, 1200, 2400, 4800, 9600, 19200, 38400)}


def line_settings(fd):
    """The host's line settings as far as a pseudo-terminal keeps them."""
    cflag, ospeed = termios.tcgetattr(fd)[2], termios.tcgetattr(fd)[5]
    stop = 2 if cflag & termios.CSTOPB else 1
    return f"{BAUD_NAMES.get(ospeed, ospeed)} baud, {stop} stop bits"


def character_time(fd):
    speed = BAUD_NAMES.get(termios.tcgetattr(fd)[5], 9600)
    return 10.0 / speed


def send(fd, data, seconds_per_character):
    if seconds_per_character == 0:
        os.write(fd, data)
        return
    start = time.monotonic()
    for i in range(len(data)):
        delay = start + (i + 1) * seconds_per_character - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        os.write(fd, data[i : i + 1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--log", help="file for one line per reply")
    parser.add_argument("--instant", action="store_true", help="send each reading at once, not at the line's pace")
    args = parser.parse_args()

    stop = []
    for sig in (signal.SIGINT, signal.SIGTERM):
        signal.signal(sig, lambda *_: stop.append(1))

    master, serial_end = os.openpty()
    tty.setraw(serial_end)  # no echo, no CR/LF translation, for a host that sets nothing
    os.set_blocking(master, False)
    print(os.ttyname(serial_end), flush=True)

    log = open(args.log, "w", buffering=1) if args.log else None
    settings = None
    answered = 0
    while not stop:
        try:
            ready, _, _ = select.select([master], [], [], 0.5)
        except InterruptedError:
            continue
        if not ready:
            continue
        try:
            data = os.read(master, 4096)
        except (BlockingIOError, InterruptedError):
            continue
        except OSError:  # the host closed the line and nobody holds it: keep waiting
            continue
        for _ in range(data.count(REQUEST)):
            if settings is None:
                settings = line_settings(serial_end)
            value = reading(answered)
            send(master, packet(value), 0 if args.instant else character_time(serial_end))
            answered += 1
            if log:
                log.write(f"{answered} {value:.3f}\n")
    if log:
        log.write(f"line {settings or 'none'}\n")
        log.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
