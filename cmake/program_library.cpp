// The shared library of the test build holds the project's archives whole; it needs one source of its own.
