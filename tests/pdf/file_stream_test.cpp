/*
 * Checks mu::OpenFileStream against MuPDF's fz_open_file by replaying the same seeks and reads on
 * both over one file of random bytes. It compares what each read returned and where each stream
 * then stood. Two more tests cover a file cut short while open, where later reads stop at the new
 * end, and the errors from a seek before the start and from opening a missing file.
 */
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/text_util.h"
#include "pdf/mu/file_stream.h"
#include "pdf_test_support.h"

using namespace pdftest;

namespace {

// One step on a stream: a seek (whence SEEK_SET, SEEK_CUR or SEEK_END), then `length` bytes read
// (none for a plain seek).
struct Step {
    int64_t offset;
    int whence;
    size_t length;
};

struct Access {
    const char* name;
    std::vector<Step> steps;
};

constexpr int64_t kFileBytes = 400'000;
// Used as `whence`, kNoSeek marks a step that reads from the current position; its offset is then
// ignored.
constexpr int kNoSeek = -1;

std::string RandomBytes(int64_t count) {
    // The fixed seed gives the same bytes on every run.
    std::mt19937 random(7);
    std::string bytes(static_cast<size_t>(count), '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// What each step read, and where the stream says it is after it.
std::vector<std::string> Replay(const mu::Stream& stream, const std::vector<Step>& steps) {
    std::vector<std::string> seen;
    for (const Step& step : steps) {
        if (step.whence != kNoSeek)
            mu::Call(fz_seek, stream.get(), step.offset, step.whence);
        std::string read(step.length, '\0');
        const size_t got =
            mu::Call(fz_read, stream.get(), reinterpret_cast<unsigned char*>(read.data()), step.length);
        // fz_read may return fewer bytes than asked near the end of the file, so only those are
        // kept.
        read.resize(got);
        // For example, the step {1000, SEEK_SET, 50'000} records the 50000 bytes from offset 1000
        // followed by "@51000". Any difference in data or in position then makes the vectors
        // differ.
        seen.push_back(read + "@" + std::to_string(mu::Call(fz_tell, stream.get())));
    }
    return seen;
}

// Ours reads what MuPDF's own file stream reads, at every seek and read: the reads ahead and the
// seeks inside what was read are invisible to the reader.
TEST(FileStream, ReadsWhatMuPdfsOwnFileStreamReads) {
    // In "back into what was just read", the read at 2000 ends at 2010, so SEEK_CUR -5 lands at
    // 2005. In "past the end", the first read at 400010 gets nothing, then the stream seeks back
    // to 100.
    const std::vector<Access> accesses = {
        {"the whole file in small pieces", {{0, SEEK_SET, 1000}, {0, kNoSeek, 300'000}, {0, kNoSeek, 200'000}}},
        {"back into what was just read", {{1000, SEEK_SET, 50'000}, {2000, SEEK_SET, 10}, {-5, SEEK_CUR, 20}}},
        {"to the very end of what was read", {{0, SEEK_SET, 8192}, {8192, SEEK_SET, 100}, {0, SEEK_CUR, 70'000}}},
        {"forward past what was read", {{10, SEEK_SET, 10}, {200'000, SEEK_CUR, 10}, {-150'000, SEEK_CUR, 3}}},
        {"from the end", {{-100, SEEK_END, 200}, {-kFileBytes, SEEK_END, 5}, {0, SEEK_END, 1}}},
        {"past the end", {{kFileBytes + 10, SEEK_SET, 10}, {100, SEEK_SET, 10}}},
        {"many small jumps", {{300'000, SEEK_SET, 2}, {299'000, SEEK_SET, 2}, {301'000, SEEK_SET, 2},
                              {280'000, SEEK_SET, 2}, {399'999, SEEK_SET, 2}, {0, SEEK_SET, 2}}},
    };
    TempFolder folder;
    const std::wstring path = folder.File(L"bytes.bin");
    WriteText(path, RandomBytes(kFileBytes));
    const std::string utf8 = WideToUtf8(path);
    for (const Access& access : accesses) {
        SCOPED_TRACE(access.name);
        // Both streams are opened afresh for each access, so nothing read in one case carries into
        // the next.
        const mu::Stream ours = mu::OpenFileStream(utf8);
        const mu::Stream theirs = mu::Own(fz_open_file, utf8.c_str());
        EXPECT_EQ(Replay(ours, access.steps), Replay(theirs, access.steps));
    }
}

TEST(FileStream, AFileCutShortWhileOpenEndsWhereItNowEnds) {
    TempFolder folder;
    const std::wstring path = folder.File(L"bytes.bin");
    const std::string bytes = RandomBytes(kFileBytes);
    WriteText(path, bytes);
    const mu::Stream stream = mu::OpenFileStream(WideToUtf8(path));
    unsigned char first[100];
    // This read happens before the cut, so the stream has already read from the long file.
    ASSERT_EQ(mu::Call(fz_read, stream.get(), first, sizeof first), sizeof first);
    // The file now holds only its first 1000 bytes.
    WriteText(path, bytes.substr(0, 1000));
    mu::Call(fz_seek, stream.get(), int64_t{200'000}, SEEK_SET);
    // Offset 200000 is past the new end, so nothing is read.
    EXPECT_EQ(mu::Call(fz_read, stream.get(), first, sizeof first), 0u);
    mu::Call(fz_seek, stream.get(), int64_t{950}, SEEK_SET);
    // Only 50 bytes remain after offset 950, so a request for 100 gets 50.
    EXPECT_EQ(mu::Call(fz_read, stream.get(), first, sizeof first), 50u);
}

TEST(FileStream, SeekBeforeTheStartAndAMissingFileFail) {
    TempFolder folder;
    const std::wstring path = folder.File(L"bytes.bin");
    WriteText(path, "0123456789");
    const mu::Stream stream = mu::OpenFileStream(WideToUtf8(path));
    // Seeking -20 from the end of a 10-byte file would land at -10, before the start.
    EXPECT_THROW(mu::Call(fz_seek, stream.get(), int64_t{-20}, SEEK_END), mu::Error);
    EXPECT_THROW(mu::OpenFileStream(WideToUtf8(folder.File(L"missing.bin"))), mu::Error);
}

}  // namespace
