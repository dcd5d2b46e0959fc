#pragma once
// Whether a picture file the user chose can be decoded within the picture budget.

#include <string>

// False only for a picture whose declared size is over the picture budget (one frame up to
// 256 MB at 4 bytes a pixel; a GIF's frames all together): the windows then say "图片过大，无法处理"
// instead of the operation's plain failure. A file that cannot be read, or is no picture, is left
// to the operation to refuse. Never throws; any thread.
bool PictureFitsBudget(const std::wstring& path);
