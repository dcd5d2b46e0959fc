#pragma once
// Splitting a PDF into several documents by groups of pages.

#include <string>
#include <vector>

#include "app/split_rule.h"

// Writes one PDF per group into `folder`, in group order: group k (from 1) becomes
// "<stem>_<k>.pdf" (made unique, so no file is overwritten) holding the group's pages in its
// order; page numbers outside the document are skipped and a group left without pages writes
// nothing. `written` receives each document's path once it is complete. False at the first
// document that cannot be made (an input that cannot be opened, is not a PDF or needs a password;
// an output that cannot be written): the documents written before it stay. Never throws; UI
// thread or worker.
bool PdfSplitFile(const std::wstring& input, const SplitGroups& groups, const std::wstring& folder,
                  std::vector<std::wstring>& written);
