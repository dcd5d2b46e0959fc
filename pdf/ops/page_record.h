#pragma once
// One entry of a tool window's page list: a page of one of the window's files, with its turn.

#include <string>

struct PageRecord {
    std::wstring imagePath;  // the page's picture (the image itself for an image file)
    int pageIndex = 0;       // 0-based page within its file
    int quarterTurns = 0;    // clockwise quarter turns, 0..3
    int fileIndex = 0;       // index of the file in the window's file list
    bool selected = false;
};
