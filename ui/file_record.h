#pragma once
// One file the user chose in a tool window; a plain value type.

#include <string>

struct FileRecord {
    std::wstring path;        // full path as chosen or dropped
    std::wstring name;        // file name of the path
    std::wstring createTime;  // creation time (UTC) "YYYY-MM-DD hh:mm:ss"; empty when unknown
    std::wstring sizeText;    // "1.50 KB"
    // The window's count of files added so far when this one came: it never repeats, so it is
    // also how late page pictures find their file (and the sort key of "按添加顺序排序").
    int addOrder = 0;
    int pageCount = 0;  // 1 for an image file
    int oldIndex = 0;   // position before the latest sort (scratch of the sort)
};
