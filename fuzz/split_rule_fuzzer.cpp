// The split rule as a user may type it, over any page count: the result is either empty or
// covers the pages 1..count in order, and parsing and describing stay small whatever the count.
// Input: four bytes of page count, then the rule in UTF-8.

#include <cstdint>
#include <cstring>
#include <string>

#include "app/split_rule.h"
#include "app/text_util.h"
#include "fuzz/fuzz_support.h"

namespace {

// The description never grows past its 200 listed documents and the line that counts the rest.
constexpr size_t kMaxDescription = 201 * 128;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz::Check;
    if (size < sizeof(int32_t))
        return 0;
    int32_t pageCount = 0;
    std::memcpy(&pageCount, data, sizeof pageCount);
    const std::wstring rule = Utf8ToWide(
        std::string(reinterpret_cast<const char*>(data) + sizeof pageCount, size - sizeof pageCount));

    const SplitGroups groups = ParseSplitRule(pageCount, rule);
    if (pageCount <= 0)
        Check(groups.empty());
    if (!groups.empty()) {
        int64_t next = 1;
        for (const SplitRun& run : groups) {
            Check(run.first == next && run.first <= run.last);
            next = static_cast<int64_t>(run.last) + 1;
        }
        Check(next == static_cast<int64_t>(pageCount) + 1);
        Check(CountDocuments(groups) >= static_cast<int64_t>(groups.size()));
    }
    Check(DescribeSplitGroups(groups).size() <= kMaxDescription);
    return 0;
}
