#pragma once
// Predictable temporary names for the tests of the temporary-file makers: the first name handed
// out is "PLANTED" (where a test has put something beforehand), the next ones "FRESH-1",
// "FRESH-2" ...; the random names come back when the object goes.

#include <atomic>
#include <memory>
#include <string>

#include "app/file_util.h"

class ScopedTemporaryNames {
public:
    ScopedTemporaryNames()
    {
        SetTemporaryNameSource([count = handed] {
            const int n = (*count)++;
            return n == 0 ? std::string("PLANTED") : "FRESH-" + std::to_string(n);
        });
    }
    ~ScopedTemporaryNames() { SetTemporaryNameSource(nullptr); }
    ScopedTemporaryNames(const ScopedTemporaryNames&) = delete;
    ScopedTemporaryNames& operator=(const ScopedTemporaryNames&) = delete;

    // How many names were handed out: more than one once the planted name was passed over.
    int Handed() const { return *handed; }

private:
    std::shared_ptr<std::atomic<int>> handed = std::make_shared<std::atomic<int>>(0);
};
