// The 3D library.
