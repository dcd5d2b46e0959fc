#pragma once
// Progress of a document operation: first (total, 0), then (total, units done) after each unit,
// called on the thread the operation runs on. Callers on the worker hand the values over to the
// UI thread themselves. An empty callback means no reports.

#include <atomic>
#include <functional>
#include <memory>

using ProgressCallback = std::function<void(int total, int done)>;

inline void ReportProgress(const ProgressCallback& progress, int total, int done) {
    if (progress)
        progress(total, done);
}

// Set by the caller (from any thread) to end an operation early; the operation then fails.
// Null means it cannot be cancelled.
using CancelFlag = std::shared_ptr<const std::atomic<bool>>;

inline bool IsCancelled(const CancelFlag& cancel) { return cancel && cancel->load(); }
