#pragma once
// Time and memory one call takes, for the tests of hostile inputs: the bounds are generous (they
// catch work without end, not slowness), and memory is the growth of the process's peak resident
// set over the call.

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

namespace pdftest {

struct CallCost {
    double seconds = 0;
    int64_t peakGrowthBytes = 0;
};

// A size field of /proc/self/status ("VmRSS", "VmHWM") in bytes; -1 when it is not there.
inline int64_t ReadStatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    return -1;
}

// Runs `call` and measures it. The peak is reset first (Linux keeps it per process), so the growth
// counts this call only.
template <typename Call>
CallCost MeasureCall(Call&& call) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const int64_t before = ReadStatusKb("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    call();
    CallCost cost;
    cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.peakGrowthBytes = ReadStatusKb("VmHWM") - before;
    return cost;
}

// Bounds no sane run of an operation on a small file comes near.
constexpr double kMaxSeconds = 60;
constexpr int64_t kMaxPeakGrowthBytes = int64_t{1} << 30;

}  // namespace pdftest
