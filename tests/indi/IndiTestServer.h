#pragma once
// A real indiserver with Debian's simulators, for the tests of the INDI mount and camera. It
// runs in the test's private network namespace (see IndiTestMain.cpp), since indiserver
// listens on every address and cannot be told to keep to loopback. Started in a process group of its
// own, with the drivers' configuration in a scratch home; Kill() and the destructor end the
// whole group, and the group also dies with the test process.
#include <string>
#include <vector>

class CIndiTestServer {
public:
    explicit CIndiTestServer(std::vector<std::string> drivers = {"indi_simulator_telescope"});
    ~CIndiTestServer();
    CIndiTestServer(const CIndiTestServer&) = delete;
    CIndiTestServer& operator=(const CIndiTestServer&) = delete;

    // Starts the server on the port (a free one when 0) and waits until it listens. False,
    // with the reason in error, when it does not.
    bool Start(int port, std::string* error);
    // SIGKILL to the server and its drivers, and waits for them.
    void Kill();
    // SIGKILL to the server's driver started from this name or path, as a driver that
    // crashes; the server lives on. False when the server runs no such driver.
    bool KillDriver(const std::string& driver);
    int Port() const { return m_port; }
    // What the server and the drivers printed, for a failing test's message.
    std::string Log() const;

private:
    std::vector<std::string> m_drivers;
    std::string m_folder;
    int m_port = 0;
    int m_pid = -1;
};

// A port nothing listens on now.
int FreeLoopbackPort();
