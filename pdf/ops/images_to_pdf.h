#pragma once
// Turning image files into the pages of one PDF.

#include <string>
#include <vector>

// Writes `output` with the pages of each image (BMP, PNG, JPEG, GIF, ...) in list order, each at
// the size MuPDF gives the image. False for an empty list, an image that cannot be opened, an
// `output` that is one of the images, or an output that cannot be written; `output` is then
// left as it was. `unreadable` (may be null) receives the image that could not be read when that
// is why it failed, else it is emptied; the log names it with the reason. Never throws; UI thread
// or worker.
bool ImagesToPdf(const std::vector<std::wstring>& images, const std::wstring& output,
                 std::wstring* unreadable = nullptr);
