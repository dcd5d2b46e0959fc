#pragma once
// Turning image files into the pages of one PDF.

#include <string>
#include <vector>

// Writes `output` with the pages of each image (BMP, PNG, JPEG, GIF, ...) in list order, each at
// the size MuPDF gives the image. False for an empty list, an image that cannot be opened, an
// `output` that is one of the images, or an output that cannot be written; `output` is then
// left as it was. Never throws; UI thread or worker.
bool ImagesToPdf(const std::vector<std::wstring>& images, const std::wstring& output);
