/*
 * Runs the window test suite under the name "trends".
 */
#include "window_tests_main.h"

int main(int argc, char** argv) { return runWindowTests(argc, argv, "trends"); }
