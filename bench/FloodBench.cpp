// The control box floods the line at 19,200 bytes a second for a while (60 s, or
// VESKORA_FLOOD_SECONDS), through the real panel (offscreen), the real port object and a
// real pseudo-terminal: how late the panel's 200 ms readout ticks come, and what the
// memory does, for a flood of printable ASCII, one of random bytes, and one that repeats
// every two-byte CP949 character. Memory is split into the heap in use, the process's
// anonymous pages and the pages of mapped files (fonts among them), each as its growth
// from the first sample after 5 s to the end; the heap also from just before the flood.
// The toolkit keeps the glyphs it has drawn for the life of the process, so run each
// benchmark in a process of its own (--benchmark_filter) for its memory figures.
#include "app/VeskoraDlg.h"
#include "platform/dialog/MessageBox.h"
#include "resources/Resource.h"
#include "sim/ControlBox.h"
#include "tracking/WebCam.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimerEvent>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t kBytesPerSecond = 19'200;
constexpr milliseconds kSlot{10};
constexpr qint64 kSettleMs = 5'000;

long FloodSeconds()
{
    const char* text = std::getenv("VESKORA_FLOOD_SECONDS");
    const long seconds = text ? std::atol(text) : 0;
    return seconds > 0 ? seconds : 60;
}

struct Memory {
    double heapKib = 0;  // allocated by malloc and not freed
    double anonKib = 0;  // resident anonymous pages (the heap, stacks, caches in memory)
    double fileKib = 0;  // resident pages of mapped files (libraries, fonts)
};

Memory MemoryNow()
{
    Memory memory;
    memory.heapKib = static_cast<double>(mallinfo2().uordblks) / 1024.0;
    std::ifstream status("/proc/self/status");
    std::string key;
    double value = 0;
    std::string unit;
    while (status >> key) {
        if (key == "RssAnon:" && status >> value >> unit)
            memory.anonKib = value;
        else if (key == "RssFile:" && status >> value >> unit)
            memory.fileKib = value;
        status.ignore(1 << 12, '\n');
    }
    return memory;
}

// Writes the bytes into the box's end of the line at a steady rate from its own thread.
class CFlood {
public:
    CFlood(int fd, std::string bytes, std::function<void()> done)
        : m_bytes(std::move(bytes)), m_thread([this, fd, done = std::move(done)] {
              Run(fd);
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
    void Run(int fd)
    {
        const Clock::time_point start = Clock::now();
        std::size_t written = 0;
        for (long slot = 1; written < m_bytes.size() && !m_stop; ++slot) {
            std::this_thread::sleep_until(start + slot * kSlot);
            const std::size_t due =
                std::min(m_bytes.size(), kBytesPerSecond * static_cast<std::size_t>(slot * kSlot.count()) / 1000);
            while (written < due) {
                const ssize_t n = ::write(fd, m_bytes.data() + written, due - written);
                if (n > 0)
                    written += static_cast<std::size_t>(n);
                else if (n < 0 && errno == EINTR)
                    continue;
                else
                    break;
            }
            m_written = written;
        }
    }

    std::string m_bytes;
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_written{0};
    std::thread m_thread;
};

// The readout ticks as they are dispatched, with the memory sampled every fifth.
class CTickWatch : public QObject {
public:
    CTickWatch(QWidget* window, int timerId) : m_timerId(timerId)
    {
        m_clock.start();
        window->installEventFilter(this);
    }
    struct Sample {
        qint64 atMs;
        Memory memory;
    };
    std::vector<qint64> ticks;
    std::vector<Sample> samples;
    qint64 Elapsed() const { return m_clock.elapsed(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Timer && static_cast<QTimerEvent*>(event)->timerId() == m_timerId) {
            ticks.push_back(m_clock.elapsed());
            if (ticks.size() % 5 == 0)
                samples.push_back({ticks.back(), MemoryNow()});
        }
        return false;
    }

private:
    int m_timerId;
    QElapsedTimer m_clock;
};

int ReadoutTimerId(QWidget* window)
{
    for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(window)) {
        if (timer.interval == 200)
            return timer.timerId;
    }
    return 0;
}

std::string PrintableAscii(std::size_t size)
{
    std::string bytes(size, ' ');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 80 == 79 ? '\r' : ' ' + i % 95);
    return bytes;
}

std::string RandomBytes(std::size_t size)
{
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(size, '\0');
    for (char& b : bytes)
        b = static_cast<char>(byte(random));
    return bytes;
}

void RunFlood(benchmark::State& state, const std::string& bytes)
{
    QTemporaryDir workDir;
    const QString previousDir = QDir::currentPath();
    QDir::setCurrent(workDir.path());
    CControlBox box;
    std::string error;
    if (!box.Open(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    qputenv("VESKORA_COM1", QByteArray::fromStdString(box.SlavePath()));
    const MessageBoxFunction previousBoxes = SetMessageBoxFunction([](const MessageBoxRequest&) { return IDOK; });
    {
        CVeskoraDlg panel;
        panel.Create(nullptr);
        panel.ShowWindow(SW_SHOW);
        qobject_cast<QAbstractButton*>(panel.GetDlgItem(IDC_CONNECT)->GetWidget())->click();
        const int timerId = ReadoutTimerId(panel.GetWidget());
        if (timerId == 0) {
            state.SkipWithError("the link did not open");
        } else {
            for (auto _ : state) {
                const Memory before = MemoryNow();
                CTickWatch watch(panel.GetWidget(), timerId);
                QEventLoop loop;
                std::size_t written = 0;
                {
                    CFlood flood(box.MasterFd(), bytes, [&loop] {
                        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
                    });
                    loop.exec();
                    written = flood.Written();
                }
                const qint64 end = watch.Elapsed();
                state.SetIterationTime(static_cast<double>(end) / 1000.0);
                qint64 previous = 0;
                qint64 maxGap = 0;
                for (qint64 tick : watch.ticks) {
                    maxGap = std::max(maxGap, tick - previous);
                    previous = tick;
                }
                state.counters["bytes"] = static_cast<double>(written);
                state.counters["ticks"] = static_cast<double>(watch.ticks.size());
                state.counters["max_tick_gap_ms"] = static_cast<double>(std::max(maxGap, end - previous));
                const auto settled = std::find_if(watch.samples.begin(), watch.samples.end(),
                                                  [](const auto& s) { return s.atMs >= kSettleMs; });
                if (!watch.samples.empty())
                    state.counters["heap_from_start_kib"] = watch.samples.back().memory.heapKib - before.heapKib;
                if (settled != watch.samples.end()) {
                    const Memory& first = settled->memory;
                    const Memory& last = watch.samples.back().memory;
                    state.counters["heap_growth_kib"] = last.heapKib - first.heapKib;
                    state.counters["anon_growth_kib"] = last.anonKib - first.anonKib;
                    state.counters["file_growth_kib"] = last.fileKib - first.fileKib;
                }
            }
        }
    }
    delete g_pWebCam;
    g_pWebCam = nullptr;
    SetMessageBoxFunction(previousBoxes);
    qunsetenv("VESKORA_COM1");
    QDir::setCurrent(previousDir);
}

// Every lead byte 0x81-0xFE with every trail byte 0x41-0x5A, 0x61-0x7A, 0x81-0xFE, over
// and over: every character the panel can ever show, the codes without one included.
std::string EveryCp949Character(std::size_t size)
{
    std::string cycle;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x41; trail <= 0xFE; ++trail) {
            if ((trail > 0x5A && trail < 0x61) || (trail > 0x7A && trail < 0x81))
                continue;
            cycle += static_cast<char>(lead);
            cycle += static_cast<char>(trail);
        }
    }
    std::string bytes;
    while (bytes.size() < size)
        bytes += cycle;
    bytes.resize(size);
    return bytes;
}

void BM_FloodPrintableAscii(benchmark::State& state)
{
    RunFlood(state, PrintableAscii(kBytesPerSecond * static_cast<std::size_t>(FloodSeconds())));
}
void BM_FloodRandomBytes(benchmark::State& state)
{
    RunFlood(state, RandomBytes(kBytesPerSecond * static_cast<std::size_t>(FloodSeconds())));
}
void BM_FloodEveryCp949Character(benchmark::State& state)
{
    RunFlood(state, EveryCp949Character(kBytesPerSecond * static_cast<std::size_t>(FloodSeconds())));
}
BENCHMARK(BM_FloodPrintableAscii)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FloodRandomBytes)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FloodEveryCp949Character)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
