"""Eight PyVISA clients at once on 127.0.0.1:PORT, each on its own thread with
its own queries and error queue; then a ninth connection, which is turned
away with one line. Prints "eight ok" and the ninth's line."""

import socket
import sys
import threading

import pyvisa

port = int(sys.argv[1])
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 20
rm = pyvisa.ResourceManager("@py")
clients = [rm.open_resource(f"TCPIP0::127.0.0.1::{port}::SOCKET", read_termination="\n",
                            write_termination="\n", timeout=15000) for _ in range(8)]
failures = []


def work(index, instrument):
    try:
        for _ in range(rounds):
            idn = instrument.query("*IDN?")
            if not idn.startswith("currentsense,EVK21,"):
                failures.append(f"{index}: *IDN? gave {idn!r}")
            # An error of this client's own, which only it sees.
            instrument.write(f"NOPE{index}")
            error = instrument.query("SYST:ERR?")
            if error != f'-113,"Undefined header;NOPE{index}"':
                failures.append(f"{index}: SYST:ERR? gave {error!r}")
            instrument.query("FETC:CURR?")
            instrument.query("ACQ:STAT?")
    except Exception as e:  # noqa: BLE001 - any failure is reported by the test
        failures.append(f"{index}: {e}")


threads = [threading.Thread(target=work, args=(i, c)) for i, c in enumerate(clients)]
for t in threads:
    t.start()
# The ninth while all eight are connected.
with socket.create_connection(("127.0.0.1", port), timeout=10) as ninth:
    received = b""
    while True:
        chunk = ninth.recv(256)
        if not chunk:
            break
        received += chunk
for t in threads:
    t.join()
for c in clients:
    c.close()
rm.close()
print("eight ok" if not failures else "\n".join(failures))
print("ninth:", received.decode(errors="replace").rstrip("\n"), "(closed)")
