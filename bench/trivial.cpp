// A program that only returns 0: the floor for process start-up times.
int main() { return 0; }
