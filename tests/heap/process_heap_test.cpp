#include "app/process_heap.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/sanitizers.h"

namespace {

constexpr bool kSanitizerAllocator = PZ_ASAN || PZ_TSAN;

// Deflate streams opened, fed and closed together, as a PDF writer opens and closes one for
// every stream it writes: each holds about 260 KiB of buffers while it is open.
void DeflateStreams(int count) {
    static const std::string input(64 * 1024, 'x');
    std::vector<unsigned char> output(compressBound(static_cast<uLong>(input.size())));
    std::vector<z_stream> streams(static_cast<size_t>(count));
    for (z_stream& stream : streams) {
        if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
            std::abort();
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream.avail_in = static_cast<uInt>(input.size());
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        deflate(&stream, Z_FINISH);
    }
    for (auto it = streams.rbegin(); it != streams.rend(); ++it)
        deflateEnd(&*it);
}

// `count` blocks of `size` bytes taken, written and given back, newest first.
void Blocks(size_t count, size_t size) {
    std::vector<void*> blocks;
    for (size_t i = 0; i < count; ++i) {
        blocks.push_back(std::malloc(size));
        std::memset(blocks.back(), 1, size);
    }
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        std::free(*it);
}

struct HeapCase {
    const char* name;
    void (*round)();
};

const HeapCase kHeapCases[] = {
    {"OneDeflateStream", [] { DeflateStreams(1); }},
    {"FourDeflateStreams", [] { DeflateStreams(4); }},
    {"BlocksBelowTheMapThreshold", [] { Blocks(24, 100 * 1024); }},
};

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

constexpr int kRounds = 50;

// In a process of its own (the heap as the program has it at its start): the heap set up as
// the program does, one round to grow it, then the fresh pages the next rounds had to take
// from the system, as the exit code (at most 255).
[[noreturn]] void ExitWithFreshPages(void (*round)()) {
    KeepFreedMemoryInProcess();
    round();
    const long before = MinorFaults();
    for (int i = 0; i < kRounds; ++i)
        round();
    std::_Exit(static_cast<int>(std::min(MinorFaults() - before, 255L)));
}

class ProcessHeapTest : public testing::TestWithParam<HeapCase> {
protected:
    void SetUp() override {
        if (kSanitizerAllocator)
            GTEST_SKIP() << "the sanitizer's allocator takes no heap settings";
        // A child that runs from a fresh start, not a fork of this test's heap.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

// With glibc's defaults, every round that frees more than 128 KiB at the heap's top gives it
// back to the system and takes it again, as fresh zeroed pages, in the next round (20 to 180
// pages a round here). Kept, the rounds reuse the pages of the first.
TEST_P(ProcessHeapTest, FreedMemoryStaysForTheNextRound) {
    const auto fewPages = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) < kRounds; };
    EXPECT_EXIT(ExitWithFreshPages(GetParam().round), fewPages, "")
        << "the exit code is the number of pages the rounds after the first took from the system";
}

INSTANTIATE_TEST_SUITE_P(Patterns, ProcessHeapTest, testing::ValuesIn(kHeapCases),
                         [](const auto& info) { return std::string(info.param.name); });

[[noreturn]] void ExitWithGrowthSteps() {
    KeepFreedMemoryInProcess();
    int moves = 0;
    for (int i = 0; i < 8 * 1024; ++i) {  // 8 MiB in blocks of 1 KiB, kept
        const void* before = sbrk(0);
        std::memset(std::malloc(1024), 1, 1024);
        if (sbrk(0) != before)
            ++moves;
    }
    std::_Exit(std::min(moves, 100));
}

// Growing by megabytes takes a step or two, not one per 128 KiB.
TEST(ProcessHeap, GrowsInFewSteps) {
    if (kSanitizerAllocator)
        GTEST_SKIP() << "the sanitizer's allocator takes no heap settings";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto fewSteps = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) <= 2; };
    EXPECT_EXIT(ExitWithGrowthSteps(), fewSteps, "")
        << "the exit code is the number of times the heap's break moved";
}

}  // namespace
