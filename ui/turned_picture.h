#pragma once
// Turned copies of page pictures for the page views: a page turned by quarter turns shows a copy
// of its picture turned the same way. UI thread (it may render and write pictures).

#include <string>

// The picture to show for a page picture turned clockwise by `quarterTurns` (taken modulo 4):
// the picture itself without a turn; otherwise "<stem>_<90|180|270>.png", made once and used
// again. A copy of a picture in the page-image cache lies beside it; a copy of a user's own
// picture (`userPicture`) lies in the cache folder of that picture's content, never beside the
// user's files, so a user's file of that name is never shown in its place. Pictures that are not
// PNG are drawn through MuPDF first, as the saved page shows them. Copies are written under a
// temporary name and renamed. The unturned picture when a copy cannot be made.
std::wstring TurnedPicture(const std::wstring& picture, int quarterTurns, bool userPicture);
