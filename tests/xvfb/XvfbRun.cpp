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
// The server lives as long as this program. A guard process holds it, which
// is neither a descendant of this one nor in its process group: CTest, when a
// test outlives its timeout, kills the test's process and all its descendants
// with SIGKILL, as a cancelled job or `timeout -s KILL` kill a process group,
// and a server killed so would leave its socket file behind. The guard sees
// this program end (the pipe it reads from closes), ends the server with
// SIGTERM, waits for it and removes the scratch folder (the authority file
// and the server's log). This program, when it ends, waits for the guard.

#include <X11/Xauth.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <initializer_list>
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
constexpr int endDeadlineMs = 60000;

// The signals that end a run: the runner hands them on to its command.
constexpr int endingSignals[] { SIGINT, SIGTERM, SIGHUP, SIGQUIT };

void setEndingSignals (void (*handler) (int))
{
    for (auto number : endingSignals)
    {
        struct sigaction action {};
        action.sa_handler = handler;
        sigaction (number, &action, nullptr);
    }
}

void setEndingSignalsBlocked (bool blocked)
{
    sigset_t set;
    sigemptyset (&set);

    for (auto number : endingSignals)
        sigaddset (&set, number);

    sigprocmask (blocked ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

/** In a child about to run a program: gives it the signal handling a
    program expects, whatever its parent had, and has it end (SIGTERM) when
    its parent ends; false when the parent has ended already. */
bool becomeProgramOf (pid_t parent)
{
    setEndingSignals (SIG_DFL);
    sigset_t none;
    sigemptyset (&none);
    sigprocmask (SIG_SETMASK, &none, nullptr);
    prctl (PR_SET_PDEATHSIG, SIGTERM);
    return getppid() == parent;
}

struct Pipe
{
    int read = -1, write = -1;
};

bool makePipe (Pipe& made)
{
    int ends[2] {};

    if (pipe2 (ends, O_CLOEXEC) != 0)
        return false;

    made = { ends[0], ends[1] };
    return true;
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

/** Closes every descriptor above standard error but the ones given. */
void closeDescriptorsBut (std::initializer_list<int> kept)
{
    std::vector<int> open;

    if (auto* folder = opendir ("/proc/self/fd"))
    {
        while (auto* entry = readdir (folder))
            open.push_back (std::atoi (entry->d_name));

        closedir (folder);
    }

    for (auto fd : open)
        if (fd > STDERR_FILENO && std::find (kept.begin(), kept.end(), fd) == kept.end())
            close (fd);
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

    static bool make (Scratch& scratch)
    {
        const char* temporary = std::getenv ("TMPDIR");
        std::string pattern = std::string (temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") + "/velmora-xvfb-XXXXXX";

        if (mkdtemp (pattern.data()) == nullptr)
            return false;

        scratch = { pattern, pattern + "/Xauthority", pattern + "/Xvfb.log" };
        return true;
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
[[noreturn]] void guardServer (const Scratch& scratch, const std::vector<std::string>& serverOptions, Pipe ready, Pipe alive, Pipe done)
{
    // A session of its own: a signal to the runner's process group (a
    // Ctrl+C, a timeout's kill) reaches neither the guard nor the server.
    setsid();
    setEndingSignals (SIG_IGN);

    // Off the runner's output, which CTest reads to its end, and off every
    // other descriptor the runner's caller handed down: the guard and the
    // server write only to the log.
    const auto nothing = open ("/dev/null", O_RDWR);
    const auto log = open (scratch.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2 (nothing, STDIN_FILENO);
    dup2 (nothing, STDOUT_FILENO);
    dup2 (log >= 0 ? log : nothing, STDERR_FILENO);
    closeDescriptorsBut ({ ready.write, alive.read, done.write });

    std::vector<std::string> words { "Xvfb", "-displayfd", std::to_string (ready.write) };
    words.insert (words.end(), serverOptions.begin(), serverOptions.end());
    words.insert (words.end(), { "-nolisten", "tcp", "-auth", scratch.authority });
    auto arguments = argumentVector (words);

    const auto guard = getpid();
    const auto server = fork();

    if (server == 0)
    {
        // Should the guard itself be killed, the server still ends cleanly.
        if (! becomeProgramOf (guard))
            _exit (1);

        fcntl (ready.write, F_SETFD, 0);
        execvp (arguments[0], arguments.data());
        std::fprintf (stderr, "cannot run Xvfb: %s\n", std::strerror (errno));
        _exit (127);
    }

    if (server < 0)
        std::fprintf (stderr, "cannot start Xvfb: %s\n", std::strerror (errno));

    close (ready.write);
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

// The runner's signal handling: a signal that ends a run goes on to the
// command while it runs, and is kept while none runs.
volatile sig_atomic_t commandPid = 0;
volatile sig_atomic_t receivedSignal = 0;

void onEndingSignal (int number)
{
    receivedSignal = number;

    if (commandPid > 0)
        kill ((pid_t) commandPid, number);
}

/** The display number the server reports, or empty when it ends (or takes
    longer than the deadline, or the run is told to end) without one. */
std::string readDisplayNumber (int fd)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds (startDeadlineMs);
    std::string number;

    while (receivedSignal == 0)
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

    return {};
}

std::string fileText (const std::string& path)
{
    std::ifstream file (path);
    return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
}

/** Ends this process by the given signal, as a process killed by it. */
[[noreturn]] void endBySignal (int number)
{
    const rlimit noCore {};
    setrlimit (RLIMIT_CORE, &noCore);
    std::signal (number, SIG_DFL);
    sigset_t only;
    sigemptyset (&only);
    sigaddset (&only, number);
    sigprocmask (SIG_UNBLOCK, &only, nullptr);
    raise (number);
    std::exit (128 + number);
}

/** Waits for the command to end, handing on the ending signals meanwhile; its
    wait status, or -1 when it could not be had. */
int waitForCommand (pid_t command)
{
    // The command is left unreaped until it no longer receives signals, so
    // that no signal reaches a process that took its id since.
    siginfo_t ended {};

    while (waitid (P_PID, (id_t) command, &ended, WEXITED | WNOWAIT) != 0)
        if (errno != EINTR)
            return -1;

    commandPid = 0;
    int status = 0;
    return waitpid (command, &status, 0) == command ? status : -1;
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

    // Whatever the caller handed down: children are waited for (not reaped
    // on their own, as with SIGCHLD ignored), and the ending signals arrive.
    std::signal (SIGCHLD, SIG_DFL);
    setEndingSignals (onEndingSignal);
    setEndingSignalsBlocked (false);

    Scratch scratch;

    if (! Scratch::make (scratch))
    {
        std::fprintf (stderr, "%s: cannot make a scratch folder: %s\n", programName, std::strerror (errno));
        return 1;
    }

    Pipe ready, alive, done;

    if (! writeAuthority (scratch.authority) || ! makePipe (ready) || ! makePipe (alive) || ! makePipe (done))
    {
        std::fprintf (stderr, "%s: cannot prepare the server in %s\n", programName, scratch.folder.c_str());
        scratch.remove();
        return 1;
    }

    // The guard is the child of a child that ends at once: it belongs to no
    // process tree of this one.
    const auto intermediate = fork();

    if (intermediate == 0)
    {
        if (fork() == 0)
            guardServer (scratch, serverOptions, ready, alive, done);

        _exit (0);
    }

    if (intermediate < 0)
        std::fprintf (stderr, "%s: cannot start the server's guard: %s\n", programName, std::strerror (errno));
    else
        waitpid (intermediate, nullptr, 0);

    close (ready.write);
    close (alive.read);
    close (done.write);

    const auto number = readDisplayNumber (ready.read);
    close (ready.read);

    // Closing `alive` tells the guard to end the server; it is gone, and the
    // scratch folder with it, when the guard's end of `done` closes. The
    // runner removes the folder too, for a guard that never started.
    const auto endServer = [&]
    {
        close (alive.write);
        waitForEndOfPipe (done.read);
        scratch.remove();
    };

    if (number.empty())
    {
        if (receivedSignal == 0)
            std::fprintf (stderr, "%s: Xvfb did not start, so the command did not run. Its log:\n%s", programName,
                          fileText (scratch.log).c_str());

        endServer();

        if (receivedSignal != 0)
            endBySignal (receivedSignal);

        return 1;
    }

    setenv ("DISPLAY", (":" + number).c_str(), 1);
    setenv ("XAUTHORITY", scratch.authority.c_str(), 1);

    // Held back until the command's id is known, so that none is lost.
    setEndingSignalsBlocked (true);
    const auto runner = getpid();
    const auto command = fork();

    if (command == 0)
    {
        // Killed alone, the runner takes its command with it.
        if (! becomeProgramOf (runner))
            _exit (1);

        execvp (argv[commandStart + 1], argv + commandStart + 1);
        std::fprintf (stderr, "%s: cannot run %s: %s\n", programName, argv[commandStart + 1], std::strerror (errno));
        _exit (127);
    }

    if (command < 0)
    {
        std::fprintf (stderr, "%s: cannot start the command: %s\n", programName, std::strerror (errno));
        endServer();
        return 1;
    }

    commandPid = command;
    setEndingSignalsBlocked (false);

    // A signal that came between the server's report and the command's start
    // ends the command at once.
    if (receivedSignal != 0)
        kill (command, receivedSignal);

    const auto status = waitForCommand (command);
    endServer();

    if (status == -1)
    {
        std::fprintf (stderr, "%s: lost track of the command\n", programName);
        return 1;
    }

    if (WIFSIGNALED (status))
        endBySignal (WTERMSIG (status));

    return WIFEXITED (status) ? WEXITSTATUS (status) : 1;
}
