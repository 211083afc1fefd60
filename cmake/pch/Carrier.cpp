// Compiles nothing of its own: the precompiled header of its target is what the other
// targets reuse.
