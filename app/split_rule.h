#pragma once
// The split tool's page rule ("1,3,6-8") turned into the documents it writes.

#include <string>
#include <vector>

// One inner list per output document, 1-based page numbers in increasing order.
using SplitGroups = std::vector<std::vector<int>>;

// Empty for an invalid rule or a page count of 0. Never throws.
SplitGroups ParseSplitRule(int pageCount, const std::wstring& rule);
