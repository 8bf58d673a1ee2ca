// The `haul` program.
int main() { return 0; }
