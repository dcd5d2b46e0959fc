#pragma once
// Writing an edited page list taken from several files.

#include <string>
#include <vector>

#include "pdf/ops/page_record.h"

// Writes `output` with one page per record, in record order: page `pageIndex` of
// `files[fileIndex]` (a PDF or an image) turned clockwise by `quarterTurns` (taken modulo 4).
// False for an empty list, a file or page index outside its range, a file that cannot be opened
// or needs a password, a page without area, an `output` that is one of the files, or an output
// that cannot be written; `output` is then left as it was. Never throws; UI thread or worker.
bool PdfOrganizePages(const std::wstring& output, const std::vector<std::wstring>& files,
                      const std::vector<PageRecord>& pages);
