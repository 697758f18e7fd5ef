// Runs a command on a virtual X server of its own:
//
//     velmora_xvfb_run [Xvfb option ...] -- command [argument ...]
//
// Xvfb picks a free display itself and reports its number once it accepts
// connections (-displayfd), so any number of runs can start at once without
// taking the same display. The command runs with DISPLAY and XAUTHORITY
// naming that server, and this program ends as the command did: with its exit
// status, or by the signal that killed it. When the server does not start,
// the command does not run and this program fails with Xvfb's own words.
//
// The server lives as long as this program. A guard process that is not a
// descendant of this one holds it: CTest, when a test outlives its timeout,
// kills the test's process and all its descendants with SIGKILL, and a server
// killed so would leave its socket file behind. The guard sees this program
// end (the pipe it reads from closes), ends the server with SIGTERM, waits
// for it and removes the scratch folder (the authority file and the server's
// log). This program, when it ends normally, waits for the guard first.

#include <X11/Xauth.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr const char* programName = "velmora_xvfb_run";

// How long a server may take to accept connections on a busy machine, and
// how long it has to end once asked before it is killed.
constexpr int startDeadlineMs = 120000;
constexpr int endDeadlineMs = 10000;

struct Pipe
{
    int read = -1, write = -1;
};

Pipe makePipe()
{
    int ends[2] {};

    if (pipe2 (ends, O_CLOEXEC) != 0)
    {
        std::perror (programName);
        std::exit (1);
    }

    return { ends[0], ends[1] };
}

/** Reads until the other end is closed (by every process that held it). */
void waitForEndOfPipe (int fd)
{
    char byte = 0;

    for (;;)
    {
        const auto count = read (fd, &byte, 1);

        if (count == 0 || (count < 0 && errno != EINTR))
            return;
    }
}

std::vector<char*> argumentVector (std::vector<std::string>& words)
{
    std::vector<char*> arguments;

    for (auto& word : words)
        arguments.push_back (word.data());

    arguments.push_back (nullptr);
    return arguments;
}

/** The folder of one run: the server's authority file and its log. */
struct Scratch
{
    std::string folder, authority, log;

    static Scratch make()
    {
        const char* temporary = std::getenv ("TMPDIR");
        std::string pattern = std::string (temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") + "/velmora-xvfb-XXXXXX";

        if (mkdtemp (pattern.data()) == nullptr)
        {
            std::fprintf (stderr, "%s: cannot make a scratch folder in %s: %s\n", programName, pattern.c_str(), std::strerror (errno));
            std::exit (1);
        }

        return { pattern, pattern + "/Xauthority", pattern + "/Xvfb.log" };
    }

    void remove() const
    {
        unlink (authority.c_str());
        unlink (log.c_str());
        rmdir (folder.c_str());
    }
};

/** Writes a fresh random cookie that the server takes from the file at its
    start and every client that reads the file sends. The entry names no
    address and no display (FamilyWild): the display number is the server's
    choice, made only once it runs. */
bool writeAuthority (const std::string& path)
{
    unsigned char cookie[16] {};

    if (getrandom (cookie, sizeof (cookie), 0) != (ssize_t) sizeof (cookie))
        return false;

    char none[] = "";
    char protocol[] = "MIT-MAGIC-COOKIE-1";
    Xauth entry {};
    entry.family = FamilyWild;
    entry.address = none;
    entry.number = none;
    entry.name = protocol;
    entry.name_length = (unsigned short) std::strlen (protocol);
    entry.data = reinterpret_cast<char*> (cookie);
    entry.data_length = sizeof (cookie);

    auto* file = std::fopen (path.c_str(), "wb");

    if (file == nullptr)
        return false;

    const auto written = XauWriteAuth (file, &entry) == 1;
    return std::fclose (file) == 0 && written;
}

/** The guard (see the top of the file). Starts the server, which reports its
    display number on `ready`; waits until every writer of `alive` is gone;
    ends the server and removes the scratch folder. It ends with its end of
    `done`, which the runner waits for. */
[[noreturn]] void guardServer (const Scratch& scratch, std::vector<std::string> serverOptions, Pipe ready, Pipe alive, Pipe done)
{
    close (ready.read);
    close (alive.write);
    close (done.read);

    // Off the runner's output, which CTest reads to its end: the guard and
    // the server write only to the log.
    const auto log = open (scratch.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const auto nothing = open ("/dev/null", O_RDWR);
    dup2 (nothing, STDIN_FILENO);
    dup2 (nothing, STDOUT_FILENO);
    dup2 (log, STDERR_FILENO);
    close (nothing);
    close (log);

    std::vector<std::string> words { "Xvfb", "-displayfd", std::to_string (ready.write) };
    words.insert (words.end(), serverOptions.begin(), serverOptions.end());
    words.insert (words.end(), { "-nolisten", "tcp", "-auth", scratch.authority });
    auto arguments = argumentVector (words);

    const auto server = fork();

    if (server == 0)
    {
        // Should the guard itself be killed, the server still ends cleanly.
        prctl (PR_SET_PDEATHSIG, SIGTERM);
        fcntl (ready.write, F_SETFD, 0);
        execvp (arguments[0], arguments.data());
        std::fprintf (stderr, "cannot run Xvfb: %s\n", std::strerror (errno));
        _exit (127);
    }

    close (ready.write);

    // A Ctrl+C in a terminal reaches the whole process group: the server and
    // the runner end on it, and the guard stays to clean up after them.
    for (auto signal : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
        std::signal (signal, SIG_IGN);

    waitForEndOfPipe (alive.read);

    if (server > 0)
    {
        kill (server, SIGTERM);

        for (int waited = 0; waitpid (server, nullptr, WNOHANG) == 0; waited += 10)
        {
            if (waited >= endDeadlineMs)
            {
                kill (server, SIGKILL);
                waitpid (server, nullptr, 0);
                break;
            }

            usleep (10 * 1000);
        }
    }

    scratch.remove();
    _exit (0);
}

/** The display number the server reports, or empty when it ends (or takes
    longer than the deadline) without one. */
std::string readDisplayNumber (int fd)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds (startDeadlineMs);
    std::string number;

    for (;;)
    {
        const auto remaining = duration_cast<milliseconds> (deadline - steady_clock::now()).count();
        pollfd readable { fd, POLLIN, 0 };

        const auto polled = remaining > 0 ? poll (&readable, 1, (int) remaining) : 0;

        if (polled < 0 && errno == EINTR)
            continue;

        char c = 0;

        if (polled <= 0 || read (fd, &c, 1) != 1)
            return {};

        if (c == '\n')
            return number;

        number += c;
    }
}

std::string fileText (const std::string& path)
{
    std::ifstream file (path);
    return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
}

volatile pid_t commandPid = -1;

void forwardSignal (int signal)
{
    if (commandPid > 0)
        kill (commandPid, signal);
}

/** Ends this process as the command ended. */
[[noreturn]] void endAs (int status)
{
    if (WIFSIGNALED (status))
    {
        const auto signal = WTERMSIG (status);
        const rlimit noCore {};
        setrlimit (RLIMIT_CORE, &noCore);
        std::signal (signal, SIG_DFL);
        sigset_t only;
        sigemptyset (&only);
        sigaddset (&only, signal);
        sigprocmask (SIG_UNBLOCK, &only, nullptr);
        raise (signal);
        std::exit (128 + signal);
    }

    std::exit (WIFEXITED (status) ? WEXITSTATUS (status) : 1);
}
} // namespace

int main (int argc, char** argv)
{
    std::vector<std::string> serverOptions;
    int commandStart = 1;

    while (commandStart < argc && std::strcmp (argv[commandStart], "--") != 0)
        serverOptions.emplace_back (argv[commandStart++]);

    if (commandStart + 1 >= argc)
    {
        std::fprintf (stderr, "usage: %s [Xvfb option ...] -- command [argument ...]\n", programName);
        return 2;
    }

    const auto scratch = Scratch::make();

    if (! writeAuthority (scratch.authority))
    {
        std::fprintf (stderr, "%s: cannot write %s: %s\n", programName, scratch.authority.c_str(), std::strerror (errno));
        scratch.remove();
        return 1;
    }

    const auto ready = makePipe();
    const auto alive = makePipe();
    const auto done = makePipe();

    // The guard is the child of a child that ends at once: it belongs to no
    // process tree of this one.
    const auto intermediate = fork();

    if (intermediate == 0)
    {
        if (fork() == 0)
            guardServer (scratch, serverOptions, ready, alive, done);

        _exit (0);
    }

    if (intermediate > 0)
        waitpid (intermediate, nullptr, 0);

    close (ready.write);
    close (alive.read);
    close (done.write);

    const auto number = readDisplayNumber (ready.read);
    close (ready.read);

    // Closing `alive` tells the guard to end the server; it is gone, and the
    // scratch folder with it, when the guard's end of `done` closes.
    const auto endServer = [&]
    {
        close (alive.write);
        waitForEndOfPipe (done.read);
    };

    if (number.empty())
    {
        std::fprintf (stderr, "%s: Xvfb did not start, so the command did not run. Its log:\n%s", programName,
                      fileText (scratch.log).c_str());
        endServer();
        return 1;
    }

    setenv ("DISPLAY", (":" + number).c_str(), 1);
    setenv ("XAUTHORITY", scratch.authority.c_str(), 1);

    const auto runner = getpid();
    const auto command = fork();

    if (command == 0)
    {
        // Killed alone, the runner takes its command with it.
        prctl (PR_SET_PDEATHSIG, SIGTERM);

        if (getppid() != runner)
            _exit (1);

        execvp (argv[commandStart + 1], argv + commandStart + 1);
        std::fprintf (stderr, "%s: cannot run %s: %s\n", programName, argv[commandStart + 1], std::strerror (errno));
        _exit (127);
    }

    if (command < 0)
    {
        std::perror (programName);
        endServer();
        return 1;
    }

    commandPid = command;

    for (auto signal : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
    {
        struct sigaction forward {};
        forward.sa_handler = forwardSignal;
        sigaction (signal, &forward, nullptr);
    }

    int status = 0;

    while (waitpid (command, &status, 0) < 0 && errno == EINTR)
    {
    }

    endServer();
    endAs (status);
}
