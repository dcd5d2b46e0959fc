#pragma once
// What a file-size limit (ulimit -f) does to the process. By default writing past it raises
// SIGXFSZ, which ends the process at once: no message, and a temporary file left where the
// write was. Ignored, the write fails with EFBIG instead, and the operation that made it fails
// as for a full disk, cleaning up after itself.

// Ignores SIGXFSZ for the whole process. Called first thing in main, by the program and by the
// benchmark driver. Never throws; any thread, but before other threads exist.
void IgnoreFileSizeSignal();
