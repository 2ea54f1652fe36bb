// Gives the library that carries the test programs' precompiled header a source of its own.
