#include "tests/TestHelpers.h"
#include "tests/xvfb/RunnerProcess.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

extern char** environ;

using namespace testing_helpers;

namespace
{
constexpr int windowWaitMs = 60000;
constexpr int exitWaitMs = 30000;
constexpr int closeRetryMs = 1000;
constexpr int pollMs = 50;

/** This process's environment variables ("NAME=value"). */
std::vector<std::string> currentEnvironment()
{
    std::vector<std::string> variables;

    for (auto** entry = environ; *entry != nullptr; ++entry)
        variables.emplace_back (*entry);

    return variables;
}

/** A home folder of its own, so the application never sees a real user's settings. */
struct TemporaryHome
{
    TemporaryHome()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("velmora-standalone-home-" + juce::Uuid().toString());
        folder.createDirectory();
    }

    ~TemporaryHome() { folder.deleteRecursively(); }

    /** Where JUCE's standalone wrapper keeps its settings on Linux: its folder
        name "~/.config" replaces the usual application folder, so the file
        lies directly in ~/.config. */
    juce::File settingsFile() const { return folder.getChildFile (".config/VELMORA.settings"); }

    juce::File folder;
};

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "VELMORA";
    options.filenameSuffix = ".settings";
    return options;
}

/** Stores a state blob the way the wrapper does (base64 under "filterState"),
    keeping whatever else the file holds. */
void writeFilterState (const juce::File& file, const juce::MemoryBlock& blob)
{
    file.getParentDirectory().createDirectory();
    juce::PropertiesFile settings (file, settingsOptions());
    settings.setValue ("filterState", blob.toBase64Encoding());
    ASSERT_TRUE (settings.save());
}

juce::MemoryBlock readFilterState (const juce::File& file)
{
    juce::PropertiesFile settings (file, settingsOptions());
    juce::MemoryBlock blob;
    blob.fromBase64Encoding (settings.getValue ("filterState"));
    return blob;
}

/** The application running with its own HOME, its output kept in a log file. */
class RunningApplication
{
public:
    /** On the display the test runs on, or on the one named (":5"). */
    explicit RunningApplication (const TemporaryHome& home, const std::string& displayName = {})
        : log (home.folder.getChildFile ("application.log"))
    {
        std::vector<std::string> variables;
        std::string sanitizerOptions = "ASAN_OPTIONS=";

        for (const auto& variable : currentEnvironment())
        {
            if (variable.rfind ("ASAN_OPTIONS=", 0) == 0)
                sanitizerOptions = variable + ":";
            else if (variable.rfind ("HOME=", 0) != 0 && (displayName.empty() || variable.rfind ("DISPLAY=", 0) != 0))
                variables.push_back (variable);
        }

        variables.push_back ("HOME=" + home.folder.getFullPathName().toStdString());

        if (! displayName.empty())
            variables.push_back ("DISPLAY=" + displayName);

        // In a sanitizer build the system's X and font libraries, unloaded at
        // exit, show up as leaks and would turn a clean quit into a failure.
        variables.push_back (sanitizerOptions + "detect_leaks=0");

        std::vector<char*> environment;
        for (auto& variable : variables)
            environment.push_back (variable.data());
        environment.push_back (nullptr);

        std::string program = VELMORA_STANDALONE_APP;
        char* arguments[] { program.data(), nullptr };

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

        if (posix_spawn (&pid, program.c_str(), &actions, nullptr, arguments, environment.data()) != 0)
            pid = -1;

        posix_spawn_file_actions_destroy (&actions);
    }

    ~RunningApplication()
    {
        if (pid > 0 && ! exited)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0; }

    /** Polls for the process to end; false when it is still running after the wait. */
    bool waitForExit (int milliseconds)
    {
        for (int waited = 0; waited <= milliseconds; waited += pollMs)
        {
            if (hasExited())
                return true;

            juce::Thread::sleep (pollMs);
        }

        return hasExited();
    }

    bool hasExited()
    {
        if (! exited && waitpid (pid, &status, WNOHANG) == pid)
            exited = true;

        return exited;
    }

    int exitCode() const { return exited && WIFEXITED (status) ? WEXITSTATUS (status) : -1; }
    pid_t processId() const { return pid; }
    juce::String output() const { return log.loadFileAsString(); }

private:
    juce::File log;
    pid_t pid = -1;
    int status = 0;
    bool exited = false;
};

/** Talks to the virtual X server the test runs under. */
class Desktop
{
public:
    /** The display the test runs on, or the one named. */
    explicit Desktop (const std::string& displayName = {})
        : display (XOpenDisplay (displayName.empty() ? nullptr : displayName.c_str()))
    {
        // Without a window manager nobody has made these atoms yet, and JUCE
        // only looks up existing ones: without them its window would not
        // accept the close request. They live as long as this connection.
        // A window may go away between finding and closing it; that X error
        // must not end the test program.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

        if (display != nullptr)
        {
            protocols = XInternAtom (display, "WM_PROTOCOLS", False);
            deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
        }
    }
    ~Desktop()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }

    /** The shown top-level window named "VELMORA" that belongs to the process,
        or 0. The window exists from the start, but it is shown only once the
        application has restored its state. */
    Window findApplicationWindow (pid_t pid)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int numChildren = 0;
        Window found = 0;

        if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &numChildren) == 0)
            return 0;

        for (unsigned int i = 0; i < numChildren && found == 0; ++i)
            if (windowProcess (children[i]) == (long) pid && windowName (children[i]) == "VELMORA" && isShown (children[i]))
                found = children[i];

        if (children != nullptr)
            XFree (children);

        return found;
    }

    /** Where a window lies on the screen. */
    juce::Rectangle<int> screenBounds (Window window)
    {
        XWindowAttributes attributes {};
        int x = 0, y = 0;
        Window child = 0;

        if (XGetWindowAttributes (display, window, &attributes) == 0
            || XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child) == 0)
            return {};

        return { x, y, attributes.width, attributes.height };
    }

    /** What a window manager sends when the user clicks the close button. */
    void requestClose (Window window)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) deleteWindow;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        XFlush (display);
    }

private:
    long windowProcess (Window window)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        long result = -1;

        if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False,
                                XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success
            && data != nullptr && count == 1 && format == 32)
            result = (long) *reinterpret_cast<unsigned long*> (data);

        if (data != nullptr)
            XFree (data);

        return result;
    }

    bool isShown (Window window)
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    juce::String windowName (Window window)
    {
        // JUCE stores the title as UTF8_STRING, which XFetchName does not read.
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        juce::String result;

        if (XGetWindowProperty (display, window, XA_WM_NAME, 0, 256, False, AnyPropertyType,
                                &type, &format, &count, &remaining, &data) == Success
            && data != nullptr && format == 8)
            result = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) count);

        if (data != nullptr)
            XFree (data);

        return result;
    }

    Display* display;
    Atom protocols = 0, deleteWindow = 0;
};

/** Starts the application, waits for its window, hands it to whileOpen,
    closes it as a user does and waits for a clean exit. */
void runAndQuit (const TemporaryHome& home, const std::string& displayName = {},
                 const std::function<void (Desktop&, RunningApplication&)>& whileOpen = {})
{
    Desktop desktop (displayName);
    ASSERT_TRUE (desktop.isOpen()) << "no X display (the test runs under velmora_xvfb_run)";

    RunningApplication application (home, displayName);
    ASSERT_TRUE (application.started()) << "could not start " << VELMORA_STANDALONE_APP;

    Window window = 0;

    for (int waited = 0; waited < windowWaitMs && window == 0; waited += pollMs)
    {
        ASSERT_FALSE (application.hasExited()) << "the application ended early:\n" << application.output();
        window = desktop.findApplicationWindow (application.processId());

        if (window == 0)
            juce::Thread::sleep (pollMs);
    }

    ASSERT_NE (window, 0u) << "no window appeared:\n" << application.output();

    if (whileOpen)
        whileOpen (desktop, application);

    // JUCE may replace the native window while it sets itself up, and a
    // request sent to the old one is lost: ask again until the process ends.
    for (int waited = 0; ! application.hasExited() && waited < exitWaitMs; waited += closeRetryMs)
    {
        if (auto current = desktop.findApplicationWindow (application.processId()))
            desktop.requestClose (current);

        application.waitForExit (closeRetryMs);
    }

    ASSERT_TRUE (application.hasExited()) << "the application did not quit:\n" << application.output();
    EXPECT_EQ (application.exitCode(), 0) << application.output();
}

/** The processor's state with a mark that only the application's own load
    and save can produce in the file: the version property is left out, and
    one learned value lies outside its range, so the saved file holds the
    version and the clamped value only when the application read the blob and
    wrote it back. */
juce::MemoryBlock markedState (TovakAudioProcessor& processor, const char* key, double outOfRange)
{
    auto tree = treeFromBlob (saveState (processor));
    tree.removeProperty ("schemaVersion", nullptr);
    tree.setProperty (key, outOfRange, nullptr);
    return blobFromTree (tree);
}
} // namespace

TEST (StandaloneApplication, SettingsFileKeepsTheStateAcrossRestarts)
{
    TemporaryHome home;

    // A setting as the player leaves it: parameters, a snapshot slot, the
    // interface language and a learned profile.
    TovakAudioProcessor processor;
    setRaw (processor, "grit", 0.37f);
    setRaw (processor, "engine", 3.0f);
    processor.captureCognitiveSnapshot (4);
    processor.getValueTreeState().state.setProperty ("uiLanguage", "pt-BR", nullptr);
    processor.learnedBands[2] = 0.625f;
    processor.profileReady = true;
    writeFilterState (home.settingsFile(), markedState (processor, "learnedNoiseFloor", -200.0));

    ASSERT_NO_FATAL_FAILURE (runAndQuit (home));

    const auto firstSave = readFilterState (home.settingsFile());
    EXPECT_EQ ((int) treeFromBlob (firstSave).getProperty ("schemaVersion"), 4);
    EXPECT_EQ ((double) treeFromBlob (firstSave).getProperty ("learnedNoiseFloor"), -120.0);

    TovakAudioProcessor afterFirstRun;
    restoreState (afterFirstRun, firstSave);

    EXPECT_NEAR (getRaw (afterFirstRun, "grit"), 0.37f, 1.0e-6f);
    EXPECT_EQ (getRaw (afterFirstRun, "engine"), 3.0f);
    EXPECT_EQ (afterFirstRun.getCognitiveSnapshotName (4), "DREAM AMBIENT");
    EXPECT_EQ (afterFirstRun.getActiveCognitiveSnapshot(), 4);
    EXPECT_EQ (afterFirstRun.getValueTreeState().state.getProperty ("uiLanguage").toString(), "pt-BR");
    EXPECT_EQ (afterFirstRun.learnedBands[2].load(), 0.625f);
    EXPECT_TRUE (afterFirstRun.profileReady.load());

    // A parameter changed through the stored state is what the next run keeps.
    setRaw (afterFirstRun, "grit", 0.52f);
    writeFilterState (home.settingsFile(), markedState (afterFirstRun, "learnedBand2", 1.7));

    ASSERT_NO_FATAL_FAILURE (runAndQuit (home));

    const auto secondSave = readFilterState (home.settingsFile());
    EXPECT_EQ ((int) treeFromBlob (secondSave).getProperty ("schemaVersion"), 4);
    EXPECT_EQ ((double) treeFromBlob (secondSave).getProperty ("learnedBand2"), 1.0);

    TovakAudioProcessor afterSecondRun;
    restoreState (afterSecondRun, secondSave);

    EXPECT_NEAR (getRaw (afterSecondRun, "grit"), 0.52f, 1.0e-6f);
    EXPECT_EQ (getRaw (afterSecondRun, "engine"), 3.0f);
    EXPECT_EQ (afterSecondRun.getCognitiveSnapshotName (4), "DREAM AMBIENT");
    EXPECT_EQ (afterSecondRun.getValueTreeState().state.getProperty ("uiLanguage").toString(), "pt-BR");
    EXPECT_EQ (afterSecondRun.learnedNoiseFloorDb.load(), -120.0f);
}

namespace
{
/** A virtual X server of its own with one screen of the given size, for as
    long as the object lives. The runner that gives each test entry its
    server starts it, with a command that reports the display and then waits
    for its input to close. The server grants every client (-ac): the test's
    own connection carries the cookie of the server the test runs on. */
class VirtualScreen
{
public:
    VirtualScreen (int width, int height)
        : run ({ "-screen", "0", std::to_string (width) + "x" + std::to_string (height) + "x24", "-ac", "--",
                 "/bin/sh", "-c", "echo \"$DISPLAY\" && exec cat > /dev/null" },
               currentEnvironment())
    {
        const auto line = run.readLine();

        if (line.rfind (":", 0) == 0)
            name = line;
        else
            failure = line + "\n" + run.readAll();
    }

    ~VirtualScreen()
    {
        // The command ends when its input closes, and the runner ends its
        // server before it ends itself.
        run.closeInput();
        run.wait();
    }

    /** The display name (":5"), or empty when the server did not start. */
    std::string name;

    /** What the runner printed when the server did not start. */
    std::string failure;

private:
    xvfb_run_testing::RunnerProcess run;
};

/** What JUCE's standalone window adds around the editor: its title bar (26),
    its borders (4 each side) and the note that the input is muted (30). */
constexpr int aroundWidth = 8;
constexpr int aroundHeight = 26 + 8 + 30;

struct ScreenCase
{
    int width, height;
    bool savedOffScreen;
};

/** Along one side of the screen: the window keeps the editor's default
    length (1380 x 900) where that fits, else fills the screen where the
    editor's minimum (1060 x 720) fits, else takes the minimum from the
    screen's edge. */
bool fitsAlong (int position, int length, int screenLength, int defaultEditorLength, int minimumEditorLength)
{
    if (screenLength >= defaultEditorLength)
        return length == defaultEditorLength && position >= 0 && position + length <= screenLength;

    if (screenLength >= minimumEditorLength)
        return length == screenLength && position == 0;

    return length == minimumEditorLength && position == 0;
}

/** Waits (a few seconds at most) for the window to settle where it belongs;
    fails with the last place seen. */
void expectWindowOnScreen (Desktop& desktop, RunningApplication& application, const ScreenCase& screen)
{
    const auto settled = [&screen] (juce::Rectangle<int> window)
    {
        return fitsAlong (window.getX(), window.getWidth(), screen.width, 1380 + aroundWidth, 1060 + aroundWidth)
            && fitsAlong (window.getY(), window.getHeight(), screen.height, 900 + aroundHeight, 720 + aroundHeight);
    };

    juce::Rectangle<int> window;

    for (int waited = 0; waited < 5000 && ! settled (window); waited += pollMs)
    {
        juce::Thread::sleep (pollMs);

        if (auto current = desktop.findApplicationWindow (application.processId()))
            window = desktop.screenBounds (current);
    }

    EXPECT_TRUE (settled (window)) << "window at " << window.toString() << " on a " << screen.width << " x " << screen.height << " screen";
}
} // namespace

TEST (StandaloneApplication, WindowOpensOnASmallScreen)
{
    // 1280 x 800 holds a window smaller than the default; 1024 x 640 not
    // even the smallest one, which then keeps its top left on the screen;
    // 1600 x 1000 holds the default window, which comes back from a saved
    // place off the screen whole.
    for (const auto screen : { ScreenCase { 1280, 800, false }, ScreenCase { 1280, 800, true }, ScreenCase { 1024, 640, false },
                               ScreenCase { 1600, 1000, true } })
    {
        SCOPED_TRACE (std::to_string (screen.width) + " x " + std::to_string (screen.height)
                      + (screen.savedOffScreen ? ", saved off the screen" : ""));
        VirtualScreen virtualScreen (screen.width, screen.height);
        ASSERT_FALSE (virtualScreen.name.empty()) << "could not start Xvfb:\n" << virtualScreen.failure;

        TemporaryHome home;

        if (screen.savedOffScreen)
        {
            home.settingsFile().getParentDirectory().createDirectory();
            juce::PropertiesFile settings (home.settingsFile(), settingsOptions());
            settings.setValue ("windowX", -3000);
            settings.setValue ("windowY", 5000);
            ASSERT_TRUE (settings.save());
        }

        ASSERT_NO_FATAL_FAILURE (runAndQuit (home, virtualScreen.name, [&screen] (Desktop& desktop, RunningApplication& application)
        {
            expectWindowOnScreen (desktop, application, screen);
        }));
    }
}
