/*
 * Runs a real indiserver as a child process for tests and tears it down again. Start forks a child
 * that joins a process group of its own, asks for SIGKILL when its parent dies, sends its output
 * to server.log in the scratch folder, sets HOME to that folder and execs indiserver with the
 * drivers. The parent then polls the port with ConnectIndiServer until it answers, the child ends,
 * or ten seconds pass. Kill signals the whole group and reaps the server, and the destructor also
 * removes the scratch folder. KillDriver finds one driver among the server's children through
 * /proc and kills only that one.
 */
#include "tests/indi/IndiTestServer.h"

#include "indi/IndiSocket.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ScratchFolder()
{
    // An unset or empty TMPDIR falls back to /tmp, and mkdtemp replaces the six X's in place as it
    // creates the folder.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/indi-server-XXXXXX";
    // On failure the name is empty, which the destructor takes as nothing to remove.
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

// The processes whose parent is parent, by their ids.
std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only numeric entries of /proc are processes, so names such as self are skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The parent's id is the second field after the command, which ends at the last ')'.
        const std::size_t commandEnd = line.rfind(')');
        // A process that ended between listing and reading gives an empty line with no ')' and is
        // skipped.
        if (commandEnd == std::string::npos)
            continue;
        // After the ')' come the state letter and then the parent's id: ") S 4242 ..." gives state
        // S and parent 4242.
        std::istringstream fields(line.substr(commandEnd + 1));
        std::string state;
        pid_t parentId = -1;
        if (fields >> state >> parentId && parentId == parent)
            children.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return children;
}

// The first word of the process's command line; empty when it has ended.
std::string ProgramOf(pid_t pid)
{
    std::ifstream commandLine("/proc/" + std::to_string(pid) + "/cmdline");
    std::string program;
    // cmdline separates arguments with NUL bytes, so reading up to the first one gives argv[0]. A
    // process that is gone leaves the stream unopened and the result empty.
    std::getline(commandLine, program, '\0');
    return program;
}

}  // namespace

int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

// The scratch folder is made once per object and serves every Start.
CIndiTestServer::CIndiTestServer(std::vector<std::string> drivers)
    : m_drivers(std::move(drivers)), m_folder(ScratchFolder())
{
}

CIndiTestServer::~CIndiTestServer()
{
    // The server is ended before the folder is removed, so nothing still writes its log there.
    Kill();
    if (!m_folder.empty())
        std::filesystem::remove_all(m_folder);
}

bool CIndiTestServer::Start(int port, std::string* error)
{
    // A repeated Start first ends any server this object still runs.
    Kill();
    // Port 0 asks for a free loopback port, and the chosen port is kept for Port().
    m_port = port ? port : FreeLoopbackPort();
    const std::string portText = std::to_string(m_port);
    // The local socket's name is per network namespace; one per port keeps restarts apart.
    const std::string local = "/tmp/veskora-indiserver-" + portText;
    std::vector<std::string> words = {"indiserver", "-p", portText, "-u", local};
    words.insert(words.end(), m_drivers.begin(), m_drivers.end());
    const std::string log = m_folder + "/server.log";

    // Taken before fork so the child can tell whether the parent died before PR_SET_PDEATHSIG took
    // effect.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        *error = "fork failed";
        return false;
    }
    if (pid == 0) {
        // The child gets a group of its own, so Kill can reach indiserver and every driver it
        // forks with one signal.
        setpgid(0, 0);
        // The server dies with the test process even when Kill never runs.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent already ended, the child was reparented and the death signal would never
        // come, so it leaves at once.
        if (getppid() != parent)
            _exit(127);
        // If the log cannot be opened, the output stays on the test's own streams.
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        // Drivers keep their configuration under HOME, so each server uses the scratch folder
        // instead of the user's home.
        setenv("HOME", m_folder.c_str(), 1);
        // execvp needs a null-terminated array of mutable pointers; words lives until exec
        // replaces the process.
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when exec fails; _exit keeps the child from running the parent's exit
        // handlers.
        _exit(127);
    }
    // Also set from the parent, so the group exists before any later kill(-pid), whichever process
    // runs first.
    setpgid(pid, pid);
    m_pid = pid;

    // Each round tries a 200 ms connection, checks whether the server has exited, and sleeps 20
    // ms, until the deadline ten seconds away.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const IndiTarget target{"127.0.0.1", m_port, "probe"};
    while (std::chrono::steady_clock::now() < deadline) {
        std::string refused;
        if (const int fd = ConnectIndiServer(target, std::chrono::milliseconds(200), &refused); fd >= 0) {
            close(fd);
            return true;
        }
        int status = 0;
        // With WNOHANG this returns the pid only once the server has ended, and it is reaped then,
        // so m_pid is cleared and Kill will not wait on it.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            *error = "indiserver ended at start: " + Log();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    *error = "indiserver does not listen on port " + portText + ": " + Log();
    // A server that runs but never listens is ended so the object does not keep it.
    Kill();
    return false;
}

void CIndiTestServer::Kill()
{
    if (m_pid < 0)
        return;
    // The negative id signals the whole process group, so the drivers die along with the server.
    kill(-m_pid, SIGKILL);
    // Waits only for the server itself, since the drivers are the server's children and not this
    // process's.
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

bool CIndiTestServer::KillDriver(const std::string& driver)
{
    if (m_pid < 0)
        return false;
    for (const pid_t child : ChildrenOf(m_pid)) {
        // Compares the first command-line word with driver exactly, and stops at the first driver
        // killed.
        if (ProgramOf(child) == driver && kill(child, SIGKILL) == 0)
            return true;
    }
    return false;
}

std::string CIndiTestServer::Log() const
{
    // Reads the whole log on every call; a missing file gives an empty string.
    std::ifstream file(m_folder + "/server.log");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
