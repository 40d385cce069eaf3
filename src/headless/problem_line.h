#pragma once

#include <string>

namespace headless {

// One line on standard error, after the name the program was started by.
void printProblem(const std::string& line);

}  // namespace headless
