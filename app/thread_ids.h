#pragma once
// The kit thread identifiers the program posts to: the UI thread and the one background worker.
// No other identifier is posted to.

enum ThreadId : int {
    kMainThread = 0,
    kMiscThread = 2,
};
