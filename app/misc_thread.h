#pragma once
// The background worker: network requests, page pictures and merges run here one at a time, in
// the order they were posted to kMiscThread. Made, started and stopped by MainThread on the UI
// thread.

#include "kit/base/weak_callback.h"
#include "kit/thread/framework_thread.h"

class MiscThread : public ui::FrameworkThread, public ui::SupportWeakCallback {
public:
    MiscThread();
    // Stops the thread first (the running task finishes, queued ones are dropped).
    ~MiscThread() override;

protected:
    // On the worker thread, first and last.
    void OnInit() override;
    void OnCleanup() override;
};
