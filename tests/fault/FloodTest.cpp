// The control box floods the line at 19,200 bytes a second, ten times the fastest line
// rate, for a minute: the panel reads it all, its 200 ms readout timer goes on ticking,
// and the memory it holds stays where it was after the first seconds. How late the ticks
// come under a flood depends on the machine's load: bench_flood measures it.
#include "tests/fault/FaultPanel.h"

#include "sim/ControlBox.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimerEvent>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kBytesPerSecond = 19'200;
constexpr milliseconds kFloodTime{60'000};
constexpr milliseconds kSlot{10};
constexpr qint64 kTickMs = 200;
// A timer starved by the reading would tick a few times at most; a loaded machine makes
// ticks late, but not one in ten of them lost for a whole minute.
constexpr qint64 kLeastTickShare = 10;
// Growth allowed after the first seconds: the allocator's and the toolkit's caches settle.
constexpr std::size_t kMaxGrowthBytes = 4u << 20;
constexpr qint64 kSettleMs = 5'000;

// What the box sends, over and over: its reply lines, Hangul in its code page, bytes
// that decode to nothing, NUL and a bare LF.
const std::string kPattern = [] {
    std::string pattern;
    for (char command : std::string("RDULS"))
        pattern += std::string("OK ") + command + '\r';
    pattern += "\xB0\xA1\xB3\xAA\xB4\xD9 \xFF\x80\xC8" + std::string(1, '\0') + "\n";
    return pattern;
}();

// Writes the pattern into the box's end of the line at a steady rate from its own
// thread; whatever the line does not take at once is sent in the following slots.
class CFlood {
public:
    CFlood(int fd, std::size_t total, std::function<void()> done)
        : m_thread([this, fd, total, done = std::move(done)] {
              Run(fd, total);
              done();
          })
    {
    }
    ~CFlood()
    {
        m_stop = true;
        m_thread.join();
    }
    std::size_t Written() const { return m_written; }

private:
    void Run(int fd, std::size_t total)
    {
        const Clock::time_point start = Clock::now();
        // A line that takes nothing for this long has stopped being read.
        const Clock::time_point giveUp = start + kFloodTime + milliseconds(10'000);
        std::size_t written = 0;
        for (long slot = 1; written < total && !m_stop && Clock::now() < giveUp; ++slot) {
            std::this_thread::sleep_until(start + slot * kSlot);
            const std::size_t due = std::min<std::size_t>(total, kBytesPerSecond * slot * kSlot.count() / 1000);
            while (written < due) {
                const std::size_t offset = written % kPattern.size();
                const std::size_t length = std::min(due - written, kPattern.size() - offset);
                const ssize_t n = ::write(fd, kPattern.data() + offset, length);
                if (n > 0)
                    written += static_cast<std::size_t>(n);
                else if (n < 0 && errno == EINTR)
                    continue;
                else
                    break;  // the line is full: the rest goes in the next slot
            }
            m_written = written;
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_written{0};
    std::thread m_thread;
};

// Sees the panel's readout ticks as they are dispatched, and samples the memory on them.
class CTickWatch : public QObject {
public:
    CTickWatch(QWidget* window, int timerId) : m_timerId(timerId)
    {
        m_clock.start();
        window->installEventFilter(this);
    }

    struct Sample {
        qint64 atMs;
        std::size_t bytes;
    };
    const std::vector<qint64>& Ticks() const { return m_ticks; }
    const std::vector<Sample>& Memory() const { return m_memory; }
    qint64 Elapsed() const { return m_clock.elapsed(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Timer && static_cast<QTimerEvent*>(event)->timerId() == m_timerId) {
            m_ticks.push_back(m_clock.elapsed());
            if (m_ticks.size() % 5 == 0)
                m_memory.push_back({m_ticks.back(), MemoryInUse()});
        }
        return false;
    }

private:
    int m_timerId;
    QElapsedTimer m_clock;
    std::vector<qint64> m_ticks;
    std::vector<Sample> m_memory;
};

int ReadoutTimerId(QWidget* window)
{
    for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(window)) {
        if (timer.interval == 200)
            return timer.timerId;
    }
    return 0;
}


TEST_F(Fault, FloodFromBox)
{
    CControlBox box;
    std::string error;
    ASSERT_TRUE(box.Open(&error)) << error;
    setenv("VESKORA_COM1", box.SlavePath().c_str(), 1);
    StartPanel();
    Connect();
    const int timerId = ReadoutTimerId(Window());
    ASSERT_NE(timerId, 0);

    CTickWatch watch(Window(), timerId);
    QEventLoop loop;
    const std::size_t total = kBytesPerSecond * kFloodTime.count() / 1000;
    {
        CFlood flood(box.MasterFd(), total, [&loop] {
            QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
        loop.exec();
        EXPECT_EQ(flood.Written(), total) << "the panel stopped reading the line";
    }
    const qint64 end = watch.Elapsed();

    const auto ticks = static_cast<qint64>(watch.Ticks().size());
    RecordProperty("ticks", static_cast<int>(ticks));
    EXPECT_GE(ticks * kLeastTickShare, end / kTickMs) << ticks << " ticks in " << end << " ms";
    // and it still ticks once the flood is over
    EXPECT_TRUE(WaitFor([&] { return watch.Ticks().size() > static_cast<std::size_t>(ticks); }));

    const auto& memory = watch.Memory();
    const auto settled = std::find_if(memory.begin(), memory.end(),
                                      [](const CTickWatch::Sample& s) { return s.atMs >= kSettleMs; });
    ASSERT_NE(settled, memory.end());
    const std::size_t most = std::max_element(settled, memory.end(), [](const auto& a, const auto& b) {
                                 return a.bytes < b.bytes;
                             })->bytes;
    RecordProperty("memory_growth_kib", static_cast<int>((most - settled->bytes) / 1024));
    EXPECT_LE(most, settled->bytes + kMaxGrowthBytes)
        << "from " << settled->bytes << " bytes at " << settled->atMs << " ms to " << most;

    EXPECT_TRUE(Panel().IsLinkOpen());
    EXPECT_TRUE(m_boxes.Boxes().empty()) << BoxTexts();
}

}  // namespace
