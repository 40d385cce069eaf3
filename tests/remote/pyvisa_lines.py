"""Sends each line of a file to the instrument at 127.0.0.1:PORT with PyVISA:
a line with a '?' is a query and its reply is printed, one line each ("<timeout>"
when none comes); any other line is written."""

import sys

import pyvisa

port, lines_file = int(sys.argv[1]), sys.argv[2]
rm = pyvisa.ResourceManager("@py")
instrument = rm.open_resource(f"TCPIP0::127.0.0.1::{port}::SOCKET",
                              read_termination="\n", write_termination="\n", timeout=15000)
with open(lines_file, encoding="utf-8") as f:
    for line in f.read().splitlines():
        if "?" in line:
            try:
                print(instrument.query(line), flush=True)
            except pyvisa.errors.VisaIOError:
                print("<timeout>", flush=True)
        else:
            instrument.write(line)
instrument.close()
rm.close()
