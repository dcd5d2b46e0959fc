#pragma once
// How the process's heap treats memory it frees: kept for the next allocations rather than
// handed back to the system at once. Redrawing pages opens and closes a compression stream for
// every stream it writes; with glibc's defaults each close gives the stream's buffers back to
// the system and the next open takes them again, two system calls and fresh zeroed pages for
// every stream.

// Sets the heap's trim threshold and top padding (glibc's mallopt). Called once, first thing in
// main, by the program and by the benchmark driver that runs the same operations. Changes nothing
// under a sanitizer's allocator. Never throws; any thread, but before other threads exist.
void KeepFreedMemoryInProcess();
