// Linked with one room's whole library and only the rooms below it: building this
// fails when that room calls into a room above it.
int main() { return 0; }
