#pragma once
// Removing the content marked as artifacts (where watermarks, page headers and other page
// decorations sit) from every page of a PDF.

#include <string>

// The page content `content` without its outermost marked-content sequences tagged exactly
// /Artifact, each cut by tokens from its tag operand through its matching EMC (nesting counted,
// strings and inline-image data skipped). A cut that would change the q/Q balance leaves the
// missing q or Q in its place, so what follows is drawn as before. False, with `result` left
// alone, when there is no such sequence, when one has no matching EMC or when the content
// does not lex: the page is then to stay as it was. Throws mu::Error only when out of memory.
bool CutArtifactSequences(const std::string& content, std::string& result);

// Writes `output` with the artifact sequences of every page of `input` removed (pages without
// any, or with an unmatched one, keep their content untouched). False when the input cannot be
// opened, needs a password or has no page, when `output` is the input, or when the output cannot be
// written; `output` is then left as it was. Never throws; UI thread or worker.
bool PdfRemoveWatermark(const std::wstring& input, const std::wstring& output);
