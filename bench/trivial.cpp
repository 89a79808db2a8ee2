// The yardstick of the process benchmark: a C++ program that starts and exits. CMake links it
// against the same C++ runtime libraries as the orifice program, so that the comparison shows
// what the program does beyond starting.
int main() { return 0; }
