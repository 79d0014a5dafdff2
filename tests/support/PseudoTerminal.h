#pragma once
// A pseudo-terminal pair standing in for the control box: the port under test opens the
// slave device; the test reads and writes the box's end, the master.
#include <string>

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool IsValid() const { return m_master >= 0; }
    const std::string& SlavePath() const { return m_slavePath; }

    // Writes all the bytes at the box's end.
    bool WriteMaster(const std::string& bytes);
    // Reads at the box's end until count bytes have come or timeoutMs has passed, letting
    // the Qt event loop run meanwhile.
    std::string ReadMaster(std::size_t count, int timeoutMs = 5000);
    // The box goes away: the slave side sees the line hang up.
    void CloseMaster();

private:
    int m_master = -1;
    std::string m_slavePath;
};
