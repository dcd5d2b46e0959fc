#pragma once
// The split tool's page rule ("1,3,6-8") turned into the documents it writes, and their
// description for the split window.

#include <cstdint>
#include <string>
#include <vector>

// Documents of the split tool in output order, kept as runs so that a rule over billions of
// pages stays a few entries long: a run is one document of the pages first..last (1-based), or,
// with `eachPage`, one document per page of first..last.
struct SplitRun {
    int first = 0;
    int last = 0;
    bool eachPage = false;

    bool operator==(const SplitRun&) const = default;
};
using SplitGroups = std::vector<SplitRun>;

// Empty for an invalid rule or a page count of 0. The documents never overlap, are never empty
// and cover the pages 1..pageCount in order. Time and size depend on the rule, not the count.
// Never throws.
SplitGroups ParseSplitRule(int pageCount, const std::wstring& rule);

// The number of documents the groups make.
int64_t CountDocuments(const SplitGroups& groups);

// Calls visit(number, first, last) for each document in order, number counting from 1; stops
// early, returning false, when visit returns false.
template <typename Visit>
bool ForEachDocument(const SplitGroups& groups, Visit&& visit) {
    int64_t number = 0;
    for (const SplitRun& run : groups) {
        if (!run.eachPage) {
            if (!visit(++number, run.first, run.last))
                return false;
            continue;
        }
        for (int64_t page = run.first; page <= run.last; ++page)
            if (!visit(++number, static_cast<int>(page), static_cast<int>(page)))
                return false;
    }
    return true;
}

// One line per document: "文档 #k：第 p 页 和 第 q 页\n". A document of many pages is written
// as its first and last page and the number of pages, and only the first documents get a line,
// then one line tells how many are left out, so the text stays short whatever the groups.
std::wstring DescribeSplitGroups(const SplitGroups& groups);
