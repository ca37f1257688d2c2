// Runs the game program as a child process in a folder of its own and reads what it prints: for
// the program tests and the start-up benchmark.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct ChildRun {
    int exitStatus = -1; // -1: did not exit normally
    std::string output;  // standard output and error together
    double peakMegabytes = 0.0;
};

// Starts exe with args in dir, its save folder under dir/data, and extra environment settings
// ("NAME=value", or "NAME" to unset). After every read, quitWhen sees the output so far; the
// first time it says yes the child gets SIGTERM (which SDL turns into a quit event).
inline ChildRun runChild(const std::string& exe, const std::filesystem::path& dir,
                         const std::vector<std::string>& args, const std::vector<std::string>& env,
                         const std::function<bool(const std::string&)>& quitWhen) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        for (const std::string& item : env) {
            const auto eq = item.find('=');
            if (eq == std::string::npos)
                unsetenv(item.c_str());
            else
                setenv(item.substr(0, eq).c_str(), item.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> argv{const_cast<char*>("qorva")};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    ChildRun run;
    bool signalled = false;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        run.output.append(buffer, static_cast<std::size_t>(n));
        if (!signalled && quitWhen && quitWhen(run.output)) {
            kill(pid, SIGTERM);
            signalled = true;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

} // namespace testsupport
