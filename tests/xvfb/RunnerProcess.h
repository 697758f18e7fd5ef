#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The including program defines VELMORA_XVFB_RUN, the path of the built runner.
namespace xvfb_run_testing
{
/** How long a run's output is waited for. */
inline constexpr auto deadline = std::chrono::minutes (2);

/** How a run is started: as CTest starts it, or by a harness that hands
    down SIGCHLD ignored and the ending signals blocked. */
enum class Start
{
    plain,
    withAHarnesssSignals
};

/** One run of the runner, in a process group of its own: its output
    (standard output and error together) and its input are pipes of the
    test. */
class RunnerProcess
{
public:
    RunnerProcess (const std::vector<std::string>& words, const std::vector<std::string>& environment, Start start = Start::plain)
    {
        std::vector<std::string> all;

        // Bash sets SIGCHLD to be ignored and leaves it so for the program
        // it becomes; the blocked signals come from the spawn.
        if (start == Start::withAHarnesssSignals)
            all = { "/bin/bash", "-c", "trap '' CHLD; exec \"$@\"", "bash" };

        all.push_back (VELMORA_XVFB_RUN);
        all.insert (all.end(), words.begin(), words.end());
        std::vector<char*> arguments;
        for (auto& word : all)
            arguments.push_back (word.data());
        arguments.push_back (nullptr);

        auto variables = environment;
        std::vector<char*> environmentVector;
        for (auto& variable : variables)
            environmentVector.push_back (variable.data());
        environmentVector.push_back (nullptr);

        int outputPipe[2] { -1, -1 }, inputPipe[2] { -1, -1 };

        if (pipe2 (outputPipe, O_CLOEXEC) != 0 || pipe2 (inputPipe, O_CLOEXEC) != 0)
        {
            for (auto fd : { outputPipe[0], outputPipe[1] })
                close (fd);

            return;
        }

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, inputPipe[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, outputPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, outputPipe[1], STDERR_FILENO);

        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        posix_spawnattr_setpgroup (&attributes, 0);
        short flags = POSIX_SPAWN_SETPGROUP;

        if (start == Start::withAHarnesssSignals)
        {
            sigset_t blocked;
            sigemptyset (&blocked);
            sigaddset (&blocked, SIGTERM);
            sigaddset (&blocked, SIGINT);
            posix_spawnattr_setsigmask (&attributes, &blocked);
            flags |= POSIX_SPAWN_SETSIGMASK;
        }

        posix_spawnattr_setflags (&attributes, flags);

        if (posix_spawn (&pid, arguments[0], &actions, &attributes, arguments.data(), environmentVector.data()) != 0)
            pid = -1;

        posix_spawnattr_destroy (&attributes);
        posix_spawn_file_actions_destroy (&actions);
        close (outputPipe[1]);
        close (inputPipe[0]);
        output = outputPipe[0];
        input = inputPipe[1];
    }

    ~RunnerProcess()
    {
        closeInput();

        if (pid > 0 && ! ended)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }

        close (output);
    }

    bool started() const { return pid > 0; }
    pid_t processId() const { return pid; }

    /** Everything printed up to the next line's end, or to the output's end
        (empty when nothing comes before the deadline). */
    std::string readLine()
    {
        std::string line;
        char c = 0;

        while (waitForOutput() && read (output, &c, 1) == 1 && c != '\n')
            line += c;

        return line;
    }

    /** Everything printed until the output ends. */
    std::string readAll()
    {
        std::string text;
        char buffer[4096];
        ssize_t count = 0;

        while (waitForOutput() && (count = read (output, buffer, sizeof (buffer))) > 0)
            text.append (buffer, (size_t) count);

        return text;
    }

    void closeInput()
    {
        if (input >= 0)
            close (input);

        input = -1;
    }

    /** Waits for the run to end; its wait status. */
    int wait()
    {
        if (pid > 0 && ! ended && waitpid (pid, &status, 0) == pid)
            ended = true;

        return status;
    }

private:
    bool waitForOutput() const
    {
        pollfd readable { output, POLLIN, 0 };
        return output >= 0 && poll (&readable, 1, (int) std::chrono::milliseconds (deadline).count()) == 1;
    }

    pid_t pid = -1;
    int output = -1, input = -1, status = 0;
    bool ended = false;
};
} // namespace xvfb_run_testing
