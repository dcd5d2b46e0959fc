#pragma once
// Removing the content marked as artifacts (where watermarks, page headers and other page
// decorations sit) from every page of a PDF.

#include <string>

// The page content `content` without its outermost marked-content sequences tagged exactly
// /Artifact, each cut by tokens from its tag operand through its matching EMC (nesting counted,
// strings and inline-image data skipped). What the sequence painted goes; what it set that
// outlives it stays in its place (colours, line and text state, the matrix, a clip, q/Q that
// open or close states around it), and text that a text object still open after it goes on
// from is kept invisible, so everything after it draws as before. False, with `result` left
// alone, when there is no such sequence, when one has no matching EMC or when the content
// does not lex: the page is then to stay as it was. Throws mu::Error only when out of memory.
bool CutArtifactSequences(const std::string& content, std::string& result);

// Writes `output` with the artifact sequences of every page of `input` removed. Every page's
// content, and the forms it draws, is first rewritten by MuPDF's content filter in its regular
// syntax (drawing the same); pages without a sequence, or with an unmatched one, are otherwise
// untouched. False when the input cannot be
// opened, needs a password or has no page, when `output` is the input, or when the output cannot be
// written; `output` is then left as it was. Never throws; UI thread or worker.
bool PdfRemoveWatermark(const std::wstring& input, const std::wstring& output);
