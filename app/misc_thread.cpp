#include "app/misc_thread.h"

#include <pthread.h>

#include "app/thread_ids.h"

MiscThread::MiscThread() : ui::FrameworkThread(L"MiscThread", kMiscThread) {}

MiscThread::~MiscThread() { Stop(); }

void MiscThread::OnInit()
{
    // Named for debuggers and process listings; nothing else needs setting up on this thread.
    ::pthread_setname_np(::pthread_self(), "MiscThread");
}

void MiscThread::OnCleanup() {}
