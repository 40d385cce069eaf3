#!/usr/bin/env python3
"""Drive currentsense over its SCPI remote control with PyVISA.

Start the program with remote control first, for example the headless logger
on the built-in simulated board:

    currentsense --headless --simulate --remote 5025

then run this script. It chooses circuits, starts acquiring, reads ten
cycles and prints each circuit's statistics.

    python3 scpi_example.py [--address 127.0.0.1] [--port 5025] [--circuits 1,4,6]

Needs PyVISA and its pure-Python backend (Debian: python3-pyvisa,
python3-pyvisa-py).
"""

import argparse
import sys

import pyvisa

STATISTICS = ("n", "n_missed", "I_min", "I_mean", "I_max", "I_sigma",
              "V_min", "V_mean", "V_max", "V_sigma", "charge_Ah", "energy_Wh")


def check_errors(instrument):
    """Raise if the instrument's error queue holds anything."""
    errors = []
    while True:
        reply = instrument.query("SYSTem:ERRor?")
        if reply.startswith("0,"):
            break
        errors.append(reply)
    if errors:
        raise RuntimeError("instrument reported: " + "; ".join(errors))


def numbers(reply):
    """A comma-separated reply; an empty field (a missing value) is None."""
    return [float(field) if field else None for field in reply.split(",")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=5025)
    parser.add_argument("--circuits", default="1,4,6")
    parser.add_argument("--cycles", type=int, default=10)
    args = parser.parse_args()
    circuits = [int(c) for c in args.circuits.split(",")]

    rm = pyvisa.ResourceManager("@py")
    instrument = rm.open_resource(f"TCPIP0::{args.address}::{args.port}::SOCKET",
                                  read_termination="\n", write_termination="\n",
                                  timeout=15000)
    try:
        print(instrument.query("*IDN?"))
        instrument.write("*CLS")
        if instrument.query("ACQuire:STATe?") != "CHOOSING":
            instrument.write("*RST")
        instrument.write("ROUTe:CIRCuit (@%s)" % ",".join(str(c) for c in circuits))
        instrument.write("INITiate")
        check_errors(instrument)
        print("state:", instrument.query("ACQuire:STATe?"),
              "circuits:", instrument.query("ROUTe:CIRCuit?"))

        # Each MEASure query answers with the next complete cycle.
        for cycle in range(1, args.cycles + 1):
            currents = numbers(instrument.query("MEASure:CURRent?"))
            voltages = numbers(instrument.query("FETCh:VOLTage?"))
            row = ", ".join(f"{c}: {i} A {v} V" for c, i, v in zip(circuits, currents, voltages))
            print(f"cycle {cycle}: {row}")

        instrument.write("ABORt")
        for circuit in circuits:
            figures = instrument.query(f"CALCulate:STATistics? {circuit}").split(",")
            print(f"circuit {circuit}: " + "  ".join(f"{k} {v}" for k, v in zip(STATISTICS, figures)))
        check_errors(instrument)
    finally:
        instrument.close()
        rm.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
