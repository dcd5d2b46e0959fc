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

// Takes room in the calling thread's own heap up front. A thread's heap grows by what each
// allocation lacks, one call into the system every page or so (the top padding serves the main
// heap only): a thread about to allocate much calls this first, so that its heap grows in a few
// large steps. What is taken is freed at once and stays in the heap, under the trim threshold;
// only a header a step is touched. Never throws.
void GrowThreadHeap();
