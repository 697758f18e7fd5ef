// The runner that gives every test entry a virtual X server of its own
// (XvfbRun.cpp), used as CTest uses it: many runs started at once, and runs
// killed with all their processes when they outlive their timeout.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// After GoogleTest: Xlib defines macros (None, Bool) that its headers use as names.
#include <X11/Xlib.h>

namespace
{
/** As the command of a run (this program started again with
    "--open-display"): opens the display the run named and prints its name,
    the server's process id (the peer of the connection) and its own; with
    "--hold", then keeps the connection until its input closes. */
int openDisplayAndReport (bool hold)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::printf ("no display\n");
        return 1;
    }

    ucred server {};
    socklen_t size = sizeof (server);
    getsockopt (ConnectionNumber (display), SOL_SOCKET, SO_PEERCRED, &server, &size);
    std::printf ("%s %d %d\n", DisplayString (display), (int) server.pid, (int) getpid());
    std::fflush (stdout);

    char byte = 0;

    while (hold && read (STDIN_FILENO, &byte, 1) > 0)
    {
    }

    XCloseDisplay (display);
    return 0;
}

constexpr auto deadline = std::chrono::minutes (2);

std::string thisProgram()
{
    char path[4096] {};
    const auto length = readlink ("/proc/self/exe", path, sizeof (path) - 1);
    return length > 0 ? std::string (path, (size_t) length) : std::string();
}

/** One run of the runner: its output (standard output and error together)
    and its input are pipes of the test. */
class RunnerProcess
{
public:
    RunnerProcess (const std::vector<std::string>& words, const std::vector<std::string>& environment)
    {
        std::vector<std::string> all { VELMORA_XVFB_RUN };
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

        int outputPipe[2] {}, inputPipe[2] {};

        if (pipe2 (outputPipe, O_CLOEXEC) != 0 || pipe2 (inputPipe, O_CLOEXEC) != 0)
            return;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, inputPipe[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, outputPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, outputPipe[1], STDERR_FILENO);

        if (posix_spawn (&pid, arguments[0], &actions, nullptr, arguments.data(), environmentVector.data()) != 0)
            pid = -1;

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
        if (! ended && waitpid (pid, &status, 0) == pid)
            ended = true;

        return status;
    }

private:
    bool waitForOutput() const
    {
        pollfd readable { output, POLLIN, 0 };
        return poll (&readable, 1, (int) std::chrono::milliseconds (deadline).count()) == 1;
    }

    pid_t pid = -1;
    int output = -1, input = -1, status = 0;
    bool ended = false;
};

/** What the command printed: the display's name, the server's process id and its own. */
struct Opened
{
    std::string display;
    pid_t server = -1, command = -1;

    static Opened from (const std::string& line)
    {
        Opened opened;
        std::istringstream (line) >> opened.display >> opened.server >> opened.command;
        return opened;
    }

    bool valid() const { return display.rfind (":", 0) == 0 && server > 0 && command > 0; }
};

std::string searchPath()
{
    const auto* path = std::getenv ("PATH");
    return path != nullptr ? path : "/usr/bin:/bin";
}

bool processGone (pid_t pid)
{
    return kill (pid, 0) != 0 && errno == ESRCH;
}

/** A socket file of the display that no server listens on: what a server
    killed with SIGKILL leaves behind. */
bool socketLeftBehind (const std::string& display)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf (address.sun_path, sizeof (address.sun_path), "/tmp/.X11-unix/X%s", display.substr (1).c_str());
    struct stat info {};

    if (stat (address.sun_path, &info) != 0)
        return false;

    const auto fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto refused = connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 && errno == ECONNREFUSED;
    close (fd);
    return refused;
}

std::vector<pid_t> childrenOf (pid_t parent)
{
    std::vector<pid_t> children;
    auto* folder = opendir ("/proc");

    while (auto* entry = folder != nullptr ? readdir (folder) : nullptr)
    {
        if (std::strspn (entry->d_name, "0123456789") != std::strlen (entry->d_name))
            continue;

        std::ifstream stat (std::string ("/proc/") + entry->d_name + "/stat");
        std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());
        const auto afterName = text.rfind (')');
        char state = 0;
        int parentId = 0;

        if (afterName != std::string::npos && std::sscanf (text.c_str() + afterName + 1, " %c %d", &state, &parentId) == 2
            && parentId == parent)
            children.push_back (std::atoi (entry->d_name));
    }

    if (folder != nullptr)
        closedir (folder);

    return children;
}

/** What CTest does to a test that outlives its timeout: stops the process,
    kills its descendants (found by their parent ids) and then the process,
    all with SIGKILL. */
void killAsCTestDoes (pid_t pid)
{
    kill (pid, SIGSTOP);

    for (auto child : childrenOf (pid))
        killAsCTestDoes (child);

    kill (pid, SIGKILL);
}

template <typename Condition>
bool pollUntil (Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + deadline;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    return true;
}

/** Runs with a temporary folder of the test's own (TMPDIR), which every run
    must leave empty. */
class XvfbRun : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/velmora-xvfb-run-test-XXXXXX";
        ASSERT_NE (mkdtemp (pattern), nullptr);
        temporary = pattern;
    }

    void TearDown() override { rmdir (temporary.c_str()); }

    std::vector<std::string> environment (const std::string& path = searchPath()) const
    {
        return { "PATH=" + path, "TMPDIR=" + temporary };
    }

    bool temporaryFolderEmpty() const
    {
        auto* folder = opendir (temporary.c_str());
        auto entries = 0;

        while (auto* entry = folder != nullptr ? readdir (folder) : nullptr)
            entries += std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0;

        if (folder != nullptr)
            closedir (folder);

        return folder != nullptr && entries == 0;
    }

    std::vector<std::string> openDisplay (bool hold) const
    {
        std::vector<std::string> words { "-screen", "0", "320x240x24", "--", thisProgram(), "--open-display" };

        if (hold)
            words.push_back ("--hold");

        return words;
    }

    std::string temporary;
};

TEST_F (XvfbRun, RunsStartedAtOnceEachHaveAServerOfTheirOwn)
{
    // CTest starts as many entries at once as it has slots; on a two-core
    // machine with a few suites side by side, as many as this.
    constexpr int runCount = 24;
    std::vector<std::unique_ptr<RunnerProcess>> runs;

    for (int i = 0; i < runCount; ++i)
        runs.push_back (std::make_unique<RunnerProcess> (openDisplay (true), environment()));

    std::set<std::string> displays;
    std::set<pid_t> servers;
    std::vector<Opened> opened;

    for (auto& run : runs)
    {
        ASSERT_TRUE (run->started());
        const auto line = run->readLine();
        opened.push_back (Opened::from (line));
        EXPECT_TRUE (opened.back().valid()) << line;
        displays.insert (opened.back().display);
        servers.insert (opened.back().server);
    }

    EXPECT_EQ (displays.size(), (size_t) runCount);
    EXPECT_EQ (servers.size(), (size_t) runCount);

    for (size_t i = 0; i < runs.size(); ++i)
    {
        runs[i]->closeInput();
        const auto status = runs[i]->wait();
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << runs[i]->readAll();

        // A run waits for its server to end before it ends itself.
        EXPECT_TRUE (processGone (opened[i].server)) << opened[i].display;
        EXPECT_FALSE (socketLeftBehind (opened[i].display)) << opened[i].display;
    }

    EXPECT_TRUE (temporaryFolderEmpty());
}

TEST_F (XvfbRun, AServerThatDoesNotStartFailsTheRunAndTheCommandDoesNotRun)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> serverOptions;
        std::string path;
    };

    for (const auto& c : { Case { "no Xvfb on the PATH", {}, "/nonexistent" },
                           Case { "an option Xvfb refuses", { "-screen", "0", "bogus" }, searchPath() } })
    {
        SCOPED_TRACE (c.what);
        auto words = c.serverOptions;
        words.insert (words.end(), { "--", "/bin/echo", "the command ran" });
        RunnerProcess run (words, environment (c.path));
        const auto output = run.readAll();
        const auto status = run.wait();

        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 1) << output;
        EXPECT_NE (output.find ("Xvfb did not start"), std::string::npos) << output;
        EXPECT_EQ (output.find ("the command ran"), std::string::npos) << output;
        EXPECT_TRUE (temporaryFolderEmpty());
    }
}

TEST_F (XvfbRun, TheRunEndsAsItsCommandEnded)
{
    struct Case
    {
        std::vector<std::string> command;
        bool exited;
        int codeOrSignal;
    };

    for (const auto& c : { Case { { "/bin/sh", "-c", "exit 0" }, true, 0 }, Case { { "/bin/sh", "-c", "exit 3" }, true, 3 },
                           Case { { "/nonexistent" }, true, 127 }, Case { { "/bin/sh", "-c", "kill -ABRT $$" }, false, SIGABRT },
                           Case { { "/bin/sh", "-c", "kill -SEGV $$" }, false, SIGSEGV } })
    {
        SCOPED_TRACE (c.command.back());
        std::vector<std::string> words { "-screen", "0", "320x240x24", "--" };
        words.insert (words.end(), c.command.begin(), c.command.end());
        RunnerProcess run (words, environment());
        const auto output = run.readAll();
        const auto status = run.wait();

        if (c.exited)
            EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == c.codeOrSignal) << status << output;
        else
            EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == c.codeOrSignal) << status << output;

        EXPECT_TRUE (temporaryFolderEmpty());
    }
}

TEST_F (XvfbRun, TheServerEndsWithTheRunHoweverTheRunEnds)
{
    enum class End
    {
        commandEnds,
        runnerTerminated,
        killedAsCTestDoesAtATimeout
    };

    for (const auto end : { End::commandEnds, End::runnerTerminated, End::killedAsCTestDoesAtATimeout })
    {
        SCOPED_TRACE ((int) end);
        RunnerProcess run (openDisplay (true), environment());
        const auto line = run.readLine();
        const auto opened = Opened::from (line);
        ASSERT_TRUE (opened.valid()) << line;

        if (end == End::commandEnds)
        {
            run.closeInput();
            const auto status = run.wait();
            EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
            EXPECT_TRUE (processGone (opened.server));
        }
        else if (end == End::runnerTerminated)
        {
            // The runner hands the signal on to its command and ends as the
            // command did.
            kill (run.processId(), SIGTERM);
            const auto status = run.wait();
            EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGTERM) << status;
            EXPECT_TRUE (processGone (opened.server));
        }
        else
        {
            killAsCTestDoes (run.processId());
            run.wait();
            EXPECT_TRUE (pollUntil ([&] { return processGone (opened.server) && temporaryFolderEmpty(); }));
        }

        EXPECT_FALSE (socketLeftBehind (opened.display));
        EXPECT_TRUE (temporaryFolderEmpty());
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc > 1 && std::strcmp (argv[1], "--open-display") == 0)
        return openDisplayAndReport (argc > 2 && std::strcmp (argv[2], "--hold") == 0);

    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
