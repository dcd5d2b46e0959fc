#pragma once
// Running the PDF tools other projects make (qpdf), for fixtures our own MuPDF did not write and
// for a second opinion on what our operations write.

#include <string>
#include <vector>

namespace pdftest {

struct ToolRun {
    int exitCode = -1;   // -1 when the program could not be started or did not exit normally
    std::string output;  // standard output and standard error together
};

// Runs `arguments[0]`, found on the PATH, with the rest as its arguments (a list, no shell) and
// waits for it. Never throws for a failing program.
ToolRun RunTool(const std::vector<std::string>& arguments);

// `qpdf --check` on `path`: exit code 0 when qpdf finds neither errors nor warnings.
ToolRun QpdfCheck(const std::string& path);

}  // namespace pdftest
