#pragma once
// Splitting a PDF into several documents by groups of pages.

#include <string>
#include <vector>

#include "app/split_rule.h"

// Writes one PDF per document of `groups` into `folder`: document k (from 1) becomes
// "<stem>_<k>.pdf" (made unique, so no file is overwritten) holding its pages in order; page
// numbers outside the input are skipped and a document left without pages writes nothing.
// All or nothing: every document is written under a temporary name and they are moved to their
// names only when all were written, so `written` lists them all on success. False when any
// document cannot be made (an input that cannot be opened, is not a PDF, needs a password or has
// no page; an output that cannot be written or moved into place): then no document is left.
// Never throws; UI thread or worker.
bool PdfSplitFile(const std::wstring& input, const SplitGroups& groups, const std::wstring& folder,
                  std::vector<std::wstring>& written);
