// The yardstick of the process benchmark: a C++ program that starts and exits, compiled and
// linked as the orifice program is, so that the comparison shows what the program does beyond
// starting.
int main() { return 0; }
