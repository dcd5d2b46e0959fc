#pragma once
// Reads of array items, counted: the link of pdf_tests wraps pdf_array_get (tests/CMakeLists.txt),
// so every call MuPDF or the program makes goes through the counter. A lookup of a page by its
// number reads one item for every kid it steps over, so the count shows how a walk of the page
// tree grows with the pages, without timing anything.

#include <cstdint>

namespace pdftest {

// Items read so far by every thread.
int64_t ArrayReads();

// Items an operation may read for each page it goes through: far above what a walk of a few
// levels of a few dozen kids reads, far below the thousand and more that stepping over the kids
// before each page of a one-node tree of a few thousand pages reads.
constexpr int64_t kArrayReadsPerPage = 300;

}  // namespace pdftest
