// The runner that gives every test entry a virtual X server of its own
// (XvfbRun.cpp), used as CTest uses it: many runs started at once, and runs
// killed with all their processes when they outlive their timeout.

#include "RunnerProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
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
using namespace xvfb_run_testing;

/** As the command of a run (this program started again with
    "--open-display"): opens the display the run named and prints its name
    and the server's process id (the peer of the connection); with "--hold",
    then keeps the connection until its input closes. */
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
    std::printf ("%s %d\n", DisplayString (display), (int) server.pid);
    std::fflush (stdout);

    char byte = 0;

    while (hold && read (STDIN_FILENO, &byte, 1) > 0)
    {
    }

    XCloseDisplay (display);
    return 0;
}

std::string thisProgram()
{
    char path[4096] {};
    const auto length = readlink ("/proc/self/exe", path, sizeof (path) - 1);
    return length > 0 ? std::string (path, (size_t) length) : std::string();
}

/** The socket file a server listens on, as it was while the server ran. */
struct SocketFile
{
    std::string path;
    ino_t inode = 0;
    timespec changed {};

    static SocketFile of (const std::string& display)
    {
        SocketFile file { "/tmp/.X11-unix/X" + display.substr (1) };
        struct stat info {};

        if (stat (file.path.c_str(), &info) == 0)
        {
            file.inode = info.st_ino;
            file.changed = info.st_ctim;
        }

        return file;
    }

    bool found() const { return inode != 0; }

    /** Still there, after its server ended: what a server killed with
        SIGKILL leaves behind. (Another server may have made a file of the
        same name since.) */
    bool leftBehind() const
    {
        struct stat info {};
        return stat (path.c_str(), &info) == 0 && info.st_ino == inode && info.st_ctim.tv_sec == changed.tv_sec
            && info.st_ctim.tv_nsec == changed.tv_nsec;
    }
};

/** What the command printed: the display's name and the server's process
    id; with the server's socket file, seen while the server runs. */
struct Opened
{
    std::string display;
    pid_t server = -1;
    SocketFile socket;

    static Opened from (const std::string& line)
    {
        Opened opened;
        std::istringstream (line) >> opened.display >> opened.server;

        if (opened.display.rfind (":", 0) == 0)
            opened.socket = SocketFile::of (opened.display);

        return opened;
    }

    bool valid() const { return server > 0 && socket.found(); }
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

bool exitedWith (int status, int code)
{
    return WIFEXITED (status) && WEXITSTATUS (status) == code;
}

bool killedBy (int status, int signal)
{
    return WIFSIGNALED (status) && WTERMSIG (status) == signal;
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

    void TearDown() override { std::filesystem::remove_all (temporary); }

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

    static std::vector<std::string> onASmallScreen (const std::vector<std::string>& command)
    {
        std::vector<std::string> words { "-screen", "0", "320x240x24", "--" };
        words.insert (words.end(), command.begin(), command.end());
        return words;
    }

    /** The command that opens the display and keeps it until its input closes. */
    static std::vector<std::string> openDisplayAndHold()
    {
        return onASmallScreen ({ thisProgram(), "--open-display", "--hold" });
    }

    std::string temporary;
};

TEST_F (XvfbRun, RunsStartedAtOnceEachHaveAServerOfTheirOwn)
{
    // CTest starts as many entries at once as it has slots; on a two-core
    // machine with a few suites side by side, as many as this.
    constexpr size_t runCount = 24;
    std::vector<std::unique_ptr<RunnerProcess>> runs;

    for (size_t i = 0; i < runCount; ++i)
    {
        runs.push_back (std::make_unique<RunnerProcess> (openDisplayAndHold(), environment()));
        ASSERT_TRUE (runs.back()->started());
    }

    std::set<std::string> displays;
    std::set<pid_t> servers;
    std::vector<Opened> opened;

    for (auto& run : runs)
    {
        const auto line = run->readLine();
        opened.push_back (Opened::from (line));
        EXPECT_TRUE (opened.back().valid()) << line;
        displays.insert (opened.back().display);
        servers.insert (opened.back().server);
    }

    EXPECT_EQ (displays.size(), runCount);
    EXPECT_EQ (servers.size(), runCount);

    for (size_t i = 0; i < runs.size(); ++i)
    {
        runs[i]->closeInput();
        const auto status = runs[i]->wait();
        EXPECT_TRUE (exitedWith (status, 0)) << status << runs[i]->readAll();

        // A run waits for its server to end before it ends itself.
        EXPECT_TRUE (processGone (opened[i].server)) << opened[i].display;
        EXPECT_FALSE (opened[i].socket.leftBehind()) << opened[i].display;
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
        ASSERT_TRUE (run.started());
        const auto output = run.readAll();
        const auto status = run.wait();

        EXPECT_TRUE (exitedWith (status, 1)) << status << output;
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
        Start start;
        bool exited;
        int codeOrSignal;
    };

    // A shell that kills itself leaves no core file.
    const auto shell = [] (const std::string& script) { return std::vector<std::string> { "/bin/sh", "-c", "ulimit -c 0; " + script }; };

    for (const auto& c : { Case { shell ("exit 0"), Start::plain, true, 0 }, Case { shell ("exit 3"), Start::plain, true, 3 },
                           Case { { "/nonexistent" }, Start::plain, true, 127 },
                           Case { shell ("kill -ABRT $$"), Start::plain, false, SIGABRT },
                           Case { shell ("kill -SEGV $$"), Start::plain, false, SIGSEGV },
                           Case { shell ("exit 3"), Start::withAHarnesssSignals, true, 3 } })
    {
        SCOPED_TRACE (c.command.back() + (c.start == Start::withAHarnesssSignals ? ", SIGCHLD ignored" : ""));
        RunnerProcess run (onASmallScreen (c.command), environment(), c.start);
        ASSERT_TRUE (run.started());
        const auto output = run.readAll();
        const auto status = run.wait();

        if (c.exited)
            EXPECT_TRUE (exitedWith (status, c.codeOrSignal)) << status << output;
        else
            EXPECT_TRUE (killedBy (status, c.codeOrSignal)) << status << output;

        EXPECT_TRUE (temporaryFolderEmpty());
    }
}

TEST_F (XvfbRun, TheServerEndsWithTheRunHoweverTheRunEnds)
{
    enum class End
    {
        commandEnds,
        commandEndsUnderAHarnesssSignals,
        runnerTerminated,
        killedAsCTestDoesAtATimeout,
        processGroupKilled
    };

    for (const auto end : { End::commandEnds, End::commandEndsUnderAHarnesssSignals, End::runnerTerminated,
                            End::killedAsCTestDoesAtATimeout, End::processGroupKilled })
    {
        SCOPED_TRACE ("end " + std::to_string ((int) end));
        const auto start = end == End::commandEndsUnderAHarnesssSignals ? Start::withAHarnesssSignals : Start::plain;
        RunnerProcess run (openDisplayAndHold(), environment(), start);
        ASSERT_TRUE (run.started());
        const auto line = run.readLine();
        const auto opened = Opened::from (line);
        ASSERT_TRUE (opened.valid()) << line;

        if (end == End::commandEnds || end == End::commandEndsUnderAHarnesssSignals)
        {
            run.closeInput();
            EXPECT_TRUE (exitedWith (run.wait(), 0));
            EXPECT_TRUE (processGone (opened.server));
        }
        else if (end == End::runnerTerminated)
        {
            // The runner hands the signal on to its command and ends as the
            // command did.
            kill (run.processId(), SIGTERM);
            EXPECT_TRUE (killedBy (run.wait(), SIGTERM));
            EXPECT_TRUE (processGone (opened.server));
        }
        else
        {
            // Neither the runner nor its command can act: the server ends
            // once they are gone.
            if (end == End::killedAsCTestDoesAtATimeout)
                killAsCTestDoes (run.processId());
            else
                kill (-run.processId(), SIGKILL);

            EXPECT_TRUE (killedBy (run.wait(), SIGKILL));
            EXPECT_TRUE (pollUntil ([&] { return processGone (opened.server) && temporaryFolderEmpty(); }));
        }

        EXPECT_FALSE (opened.socket.leftBehind());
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
