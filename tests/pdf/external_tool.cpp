/*
 * Starts a program directly, with no shell, and sends both its standard output and standard error
 * into one pipe. It reads that pipe to its end, then waits for the program and records its exit
 * code. QpdfCheck builds a qpdf argument list and hands it to RunTool.
 */
#include "external_tool.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pdftest {

ToolRun RunTool(const std::vector<std::string>& arguments) {
    ToolRun run;
    if (arguments.empty())
        return run;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    // The child closes its copy of the read end, so only the parent reads from the pipe.
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawnp looks the program up on the PATH. The argv pointers point into `arguments`,
    // which outlives the call.
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        run.output = "cannot start " + arguments[0];
        return run;
    }
    // A read returns 0 only once every write end is closed, which is why the parent closed its own
    // copy right after spawning.
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        run.output.append(buffer, static_cast<size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    // The pipe is drained before waiting, so a child blocked on a full pipe cannot deadlock the
    // wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal leaves exitCode at -1.
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

ToolRun QpdfCheck(const std::string& path) { return RunTool({"qpdf", "--check", path}); }

}  // namespace pdftest
