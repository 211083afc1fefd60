// Compiled once per kind of target, so that its precompiled headers exist.
