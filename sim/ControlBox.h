#pragma once
// The simulated motor control box: the far end of a pseudo-terminal that the program
// opens as its serial port. It understands the five default command strings, keeps each
// axis moving until STOP, answers every command it understands with a short line, and
// records every byte it receives with the time it arrived.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the box does with the bytes it receives, apart from the line they arrive on.
class CBoxProtocol {
public:
    // A box that runs one command at a time: an axis command ends the other axis's motion.
    void SetOneAtATime(bool oneAtATime) { m_oneAtATime = oneAtATime; }

    // Axis directions: +1 for RA+ / DEC+, -1 for RA- / DEC-, 0 when stopped.
    int RaDirection() const { return m_ra; }
    int DecDirection() const { return m_dec; }

    // Acts on one received byte and returns the reply line (empty for a byte the box
    // does not understand). A command on one axis replaces that axis's direction and
    // leaves the other running, unless the box runs one command at a time; STOP stops both.
    std::string Receive(std::uint8_t byte);

private:
    int m_ra = 0;
    int m_dec = 0;
    bool m_oneAtATime = false;
};

class CControlBox {
public:
    struct ReceivedByte {
        double time;  // seconds on the box's clock
        std::uint8_t value;
    };
    using Clock = std::function<double()>;

    CControlBox();
    ~CControlBox();
    CControlBox(const CControlBox&) = delete;
    CControlBox& operator=(const CControlBox&) = delete;

    // Creates the pseudo-terminal in raw mode. False, with the reason in error, when
    // the system gives none.
    bool Open(std::string* error = nullptr);
    bool IsOpen() const { return m_master >= 0; }
    // The device the program opens as its port.
    const std::string& SlavePath() const { return m_slavePath; }
    // Readable whenever the program has written something (for a socket notifier).
    int MasterFd() const { return m_master; }

    // The time stamp of received bytes; zero when none is set.
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    void SetOneAtATime(bool oneAtATime) { m_protocol.SetOneAtATime(oneAtATime); }

    // Reads every byte waiting on the line, acts on each and answers; never blocks.
    // Returns how many bytes were read.
    std::size_t Poll();

    int RaDirection() const { return m_protocol.RaDirection(); }
    int DecDirection() const { return m_protocol.DecDirection(); }
    const std::vector<ReceivedByte>& Received() const { return m_received; }

private:
    void Answer(const std::string& line);

    int m_master = -1;
    // Held open so that the line stays up while the program has its port closed.
    int m_slaveHold = -1;
    std::string m_slavePath;
    Clock m_clock;
    CBoxProtocol m_protocol;
    std::vector<ReceivedByte> m_received;
};
