#include "plugin_scan.h"

#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

extern char** environ;

// Defined by the sanitizers' runtimes (AddressSanitizer, ThreadSanitizer),
// absent otherwise: the heap they keep is not the C library's.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

const char moduleScanCommand[] = "scan-module-in-child";

namespace {

const int answerDescriptor = 3;
// Room for every plug-in name a module could sensibly offer, taken before
// the heap is measured so that the answer itself is no leak.
const size_t answerCapacity = 1 << 20;

bool underSanitizer() { return __sanitizer_get_current_allocated_bytes != nullptr; }

size_t heapInUse() {
    if (underSanitizer()) return __sanitizer_get_current_allocated_bytes();
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// One line of the answer: a word, a tab, the text with control characters
// made spaces. Never grows the answer past what it reserved.
bool appendLine(std::string& answer, const char* word, const std::string& text) {
    if (answer.size() + std::strlen(word) + text.size() + 16 > answer.capacity()) return false;
    answer += word;
    answer += '\t';
    for (char c : text) answer += (unsigned char)c < 0x20 || c == 0x7f ? ' ' : c;
    answer += '\n';
    return true;
}

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int cpusAvailable() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return (int)std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
}

std::string signalName(int signal) {
    const char* abbreviation = sigabbrev_np(signal);
    return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

std::string secondsText(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", s);
    return text;
}

// The child's environment: this one, except that under a sanitizer a
// crash is left to end the child by its signal. The crash of a foreign
// module is the scan's finding, told as such, not a sanitizer's report.
std::vector<std::string> childEnvironment() {
    std::vector<std::string> env;
    const std::string crashesEndTheChild =
        "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
    std::string asan = "ASAN_OPTIONS=" + crashesEndTheChild, tsan = "TSAN_OPTIONS=" + crashesEndTheChild;
    for (char** e = environ; *e; e++) {
        std::string entry = *e;
        if (underSanitizer() && entry.compare(0, 13, "ASAN_OPTIONS=") == 0)
            asan = entry + ":" + crashesEndTheChild;
        else if (underSanitizer() && entry.compare(0, 13, "TSAN_OPTIONS=") == 0)
            tsan = entry + ":" + crashesEndTheChild;
        else
            env.push_back(entry);
    }
    if (underSanitizer()) {
        env.push_back(asan);
        env.push_back(tsan);
    }
    return env;
}

// The children's process groups, for a signal that ends this process to
// end them too: they are groups of their own, which a terminal's ^C does
// not reach.
const size_t maxChildren = 256;
pid_t childGroups[maxChildren];
volatile sig_atomic_t childGroupCount = 0;

void rememberGroup(pid_t group) {
    for (size_t i = 0; i < maxChildren; i++)
        if (childGroups[i] == 0) {
            childGroups[i] = group;
            if ((sig_atomic_t)i >= childGroupCount) childGroupCount = (sig_atomic_t)(i + 1);
            return;
        }
}

void forgetGroup(pid_t group) {
    for (size_t i = 0; i < maxChildren; i++)
        if (childGroups[i] == group) childGroups[i] = 0;
}

extern "C" void endChildrenAndThisProcess(int signal) {
    for (sig_atomic_t i = 0; i < childGroupCount; i++)
        if (childGroups[i] > 0) kill(-childGroups[i], SIGKILL);
    ::signal(signal, SIG_DFL);
    raise(signal);
}

void endChildrenWithThisProcess() {
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) {
        struct sigaction current;
        sigaction(s, nullptr, &current);
        // What the caller chose to ignore stays ignored.
        if (current.sa_handler == SIG_IGN) continue;
        struct sigaction ending;
        std::memset(&ending, 0, sizeof ending);
        ending.sa_handler = endChildrenAndThisProcess;
        sigemptyset(&ending.sa_mask);
        sigaction(s, &ending, nullptr);
    }
}

struct Child {
    size_t index = 0;
    pid_t pid = -1;
    int answerFd = -1, outputFd = -1;
    std::string answer;
    bool wroteOutput = false;
    double deadline = 0;
};

// Reads what is there, a bounded amount at a time (something the child
// started may write without end), keeping at most twice what an answer
// holds; false at the end of the stream.
bool drain(int& fd, std::string* into, bool& any) {
    char buffer[4096];
    for (int reads = 0; reads < 512; reads++) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            any = true;
            if (into && into->size() < 2 * answerCapacity) into->append(buffer, (size_t)n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return true;
        close(fd);
        fd = -1;
        return false;
    }
    return true;
}

void closeChildStreams(Child& c) {
    bool any = false;
    if (c.answerFd >= 0) drain(c.answerFd, &c.answer, any);
    if (c.outputFd >= 0) drain(c.outputFd, nullptr, c.wroteOutput);
    if (c.answerFd >= 0) close(c.answerFd);
    if (c.outputFd >= 0) close(c.outputFd);
    c.answerFd = c.outputFd = -1;
}

bool spawnChild(const std::string& self, const std::string& path, const std::vector<std::string>& env, Child& c,
                std::string& error) {
    int answer[2], output[2];
    if (pipe2(answer, O_CLOEXEC) != 0) {
        error = std::string("no pipe for the scan: ") + strerror(errno);
        return false;
    }
    if (pipe2(output, O_CLOEXEC) != 0) {
        error = std::string("no pipe for the scan: ") + strerror(errno);
        close(answer[0]);
        close(answer[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, answer[1], answerDescriptor);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that ending it ends whatever it started.
    posix_spawnattr_setpgroup(&attributes, 0);
    // What this process ignores or catches, the child starts with as a
    // program does.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGCHLD, SIGALRM}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv = {(char*)"plughost", (char*)moduleScanCommand, (char*)path.c_str(), nullptr};
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back((char*)e.c_str());
    envp.push_back(nullptr);
    int failed = posix_spawn(&c.pid, self.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(answer[1]);
    close(output[1]);
    if (failed) {
        close(answer[0]);
        close(output[0]);
        error = "cannot start the scan's child " + self + ": " + strerror(failed);
        return false;
    }
    c.answerFd = answer[0];
    c.outputFd = output[0];
    fcntl(c.answerFd, F_SETFL, O_NONBLOCK);
    fcntl(c.outputFd, F_SETFL, O_NONBLOCK);
    return true;
}

// What the child's answer and its end say of the bundle.
void conclude(const Child& c, int status, bool timedOut, double secondsAllowed, ScannedBundle& b) {
    bool answered = false, listed = false;
    size_t start = 0;
    while (start < c.answer.size()) {
        size_t end = c.answer.find('\n', start);
        if (end == std::string::npos) break;
        std::string line = c.answer.substr(start, end - start);
        start = end + 1;
        size_t tab = line.find('\t');
        std::string word = line.substr(0, tab), text = tab == std::string::npos ? "" : line.substr(tab + 1);
        if (word == "done") answered = true;
        else if (word == "listed") listed = true;
        else if (word == "plugin") b.plugins.push_back(text);
        else if (word == "error") b.faults.push_back("cannot be scanned: " + text);
        else if (word == "leaked") b.faults.push_back("leaked " + text + " bytes while scanning");
    }
    if (!answered) {
        // Listed and then lost: it failed when loaded again, which a host
        // that loads it once would not see.
        if (!listed) b.plugins.clear();
        const std::string when = listed ? " when loaded again, to measure its leak" : "";
        if (timedOut)
            b.faults.push_back("no answer in " + secondsText(secondsAllowed) + " s" + when +
                               " (ended, with what it started)");
        else if (WIFSIGNALED(status))
            b.faults.push_back("crashed while scanning" + when + ": " + signalName(WTERMSIG(status)));
        else
            b.faults.push_back("ended without answering while scanning" + when + " (exit status " +
                               std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
    }
    if (c.wroteOutput) b.faults.push_back("wrote to its standard output while scanning");
}

// Sends what the answer holds from `from` on; returns where it ends.
size_t sendAnswer(const std::string& answer, size_t from) {
    for (size_t written = from; written < answer.size();) {
        ssize_t n = write(answerDescriptor, answer.data() + written, answer.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += (size_t)n;
    }
    return answer.size();
}

}  // namespace

void runModuleScan(const std::string& path) {
    // Ended with the scan, whatever ends it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A crash here is the scan's finding: no core file for it.
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Whatever the module prints reaches the pipe now, not at an exit
    // that never flushes.
    setvbuf(stdout, nullptr, _IONBF, 0);
    std::string answer;
    answer.reserve(answerCapacity);
    size_t sent = 0;
    const PluginFormat& format = formatOf(path);
    if (!format.loadPlugins) {
        appendLine(answer, "error", std::string("the ") + format.name + " format needs no module for a scan");
    } else {
        // Asked three times, the leak measured on the last: the first loads
        // leave the loader's own tables grown for the module (and free the
        // old ones only at a later load), which is no leak of the module's.
        // The plug-ins are told after the first, so that a module that
        // fails only when loaded again is still listed.
        size_t before = 0, after = 0;
        for (int pass = 0; pass < 3; pass++) {
            before = heapInUse();
            std::vector<std::string> names;
            std::string error;
            bool ok = format.loadPlugins(path, names, error);
            if (pass == 0) {
                for (const std::string& name : names)
                    if (!appendLine(answer, "plugin", name)) break;
                if (!ok) appendLine(answer, "error", error);
                appendLine(answer, "listed", "");
            }
            names = std::vector<std::string>();
            error = std::string();
            // The module is released: what it took and kept is its leak.
            after = heapInUse();
            if (pass == 0) {
                std::fflush(nullptr);
                sent = sendAnswer(answer, sent);
            }
            if (!ok) break;
        }
        // Below this the loader's bookkeeping of one load varies by as much.
        const size_t noise = 1024;
        if (after > before + noise) appendLine(answer, "leaked", std::to_string(after - before));
    }
    answer += "done\n";
    std::fflush(nullptr);
    sendAnswer(answer, sent);
    // No exit handlers: what the module registered there, or left for a
    // leak checker at exit, is not this process's to run or report.
    _exit(0);
}

void scanBundles(const std::vector<FoundBundle>& bundles, double secondsAllowed,
                 const std::function<void(const ScannedBundle&)>& ready) {
    std::vector<ScannedBundle> results(bundles.size());
    std::vector<bool> done(bundles.size(), false);
    std::deque<size_t> toLoad, toRead;
    auto read = [&](size_t i) {
        ScannedBundle& b = results[i];
        std::string note;
        BundleReading reading = b.format->readPlugins(b.path, b.plugins, note);
        if (!note.empty()) b.faults.push_back(note);
        if (reading == BundleReading::needsItsModule && b.format->loadPlugins) {
            toLoad.push_back(i);
            return;
        }
        b.describesNone = reading == BundleReading::listed && b.plugins.empty();
        done[i] = true;
    };
    // The formats that may need their module are read first, so that their
    // children run while the others' files are read here.
    for (size_t i = 0; i < bundles.size(); i++) {
        results[i].format = bundles[i].format;
        results[i].path = bundles[i].path;
        if (bundles[i].format->loadPlugins)
            read(i);
        else
            toRead.push_back(i);
    }
    size_t printed = 0;
    auto hand = [&]() {
        while (printed < results.size() && done[printed]) ready(results[printed++]);
    };
    if (toLoad.empty()) {
        for (size_t i : toRead) read(i);
        hand();
        return;
    }

    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string selfPath = n > 0 ? std::string(self, (size_t)n) : "/proc/self/exe";
    const std::vector<std::string> env = childEnvironment();
    const size_t parallel = std::min((size_t)cpusAvailable(), maxChildren);
    endChildrenWithThisProcess();
    std::vector<Child> running;
    while (!toLoad.empty() || !running.empty() || !toRead.empty()) {
        while (!toLoad.empty() && running.size() < parallel) {
            Child c;
            c.index = toLoad.front();
            toLoad.pop_front();
            std::string error;
            if (!spawnChild(selfPath, results[c.index].path, env, c, error)) {
                results[c.index].faults.push_back(error);
                done[c.index] = true;
                continue;
            }
            rememberGroup(c.pid);
            c.answer.reserve(256);
            c.deadline = now() + secondsAllowed;
            running.push_back(std::move(c));
        }
        std::vector<pollfd> fds;
        double wait = 0.05;
        for (const Child& c : running) {
            if (c.answerFd >= 0) fds.push_back({c.answerFd, POLLIN, 0});
            if (c.outputFd >= 0) fds.push_back({c.outputFd, POLLIN, 0});
            wait = std::min(wait, std::max(0.0, c.deadline - now()));
        }
        // With files left to read here, a look at the children between
        // two of them is all the waiting there is.
        poll(fds.data(), fds.size(), toRead.empty() ? (int)(wait * 1000) + 1 : 0);
        if (!toRead.empty()) {
            read(toRead.front());
            toRead.pop_front();
        }
        for (size_t k = 0; k < running.size();) {
            Child& c = running[k];
            bool any = false;
            if (c.answerFd >= 0) drain(c.answerFd, &c.answer, any);
            if (c.outputFd >= 0) drain(c.outputFd, nullptr, c.wroteOutput);
            // Looked at, not reaped: while the child is not reaped, its
            // group's id cannot pass to another process.
            siginfo_t info;
            std::memset(&info, 0, sizeof info);
            waitid(P_PID, (id_t)c.pid, &info, WEXITED | WNOHANG | WNOWAIT);
            const bool ended = info.si_pid != 0;
            if (!ended && now() < c.deadline) {
                k++;
                continue;
            }
            // A hung child ends here; either way, so does anything it
            // started and left behind.
            kill(-c.pid, SIGKILL);
            forgetGroup(c.pid);
            int status = 0;
            waitpid(c.pid, &status, 0);
            closeChildStreams(c);
            conclude(c, status, !ended, secondsAllowed, results[c.index]);
            done[c.index] = true;
            running.erase(running.begin() + (long)k);
        }
        hand();
    }
}
