// A library with no dependencies of its own, for tests that load a product
// library from an install folder.
extern "C" int TestProductLibraryVersion() { return 1; }
