#pragma once

// The program with remote control, started as a user starts it, and the
// real clients from Debian (PyVISA with its pure-Python backend, lxi) run
// against it as separate processes.

#include <chrono>
#include <string>
#include <vector>

// A TCP port on loopback that nothing listens on just now.
int freePort();

// Whether something accepts connections on 127.0.0.1:`port` within `timeout`.
bool listening(int port, std::chrono::milliseconds timeout);

struct ToolRun {
    int status = -1;     // exit status; -1 when it did not end in time or crashed
    std::string output;  // standard output and error together
};

// Runs `argv` (no shell), with `seconds` to finish before it is killed.
ToolRun runTool(const std::vector<std::string>& argv, int seconds = 60);

// Debian's Python, which has PyVISA (another python3 on PATH may not).
std::string debianPython();
