#pragma once
// A file opened for MuPDF to read. MuPDF's own file stream reads 4 KB at a time and asks the
// system to seek before every read, also when the place sought is in what it read last: a
// picture of 150 KB costs some 40 reads and as many seeks. This one reads more at a time while
// the reading goes on where it stopped, and seeks within what it holds without a system call.

#include <string>

#include "pdf/mu/handles.h"

namespace mu {

// Opens `utf8Path` for reading; throws mu::Error when it cannot be opened.
Stream OpenFileStream(const std::string& utf8Path);

}  // namespace mu
