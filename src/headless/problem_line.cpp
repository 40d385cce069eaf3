#include "headless/problem_line.h"

#include <errno.h>  // program_invocation_short_name

#include <cstdio>

namespace headless {

// The name the user typed, as every command-line tool starts its complaints:
// currentsense-logger's own lines say so, and `currentsense --headless`,
// which becomes the logger with its arguments, still says currentsense.
void printProblem(const std::string& line) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
}

}  // namespace headless
