// The frame handler under any input: any byte count and buffer, any capture format, any
// phase, points anywhere, any side letters, boxes that answer at once (and sometimes
// deliver a frame while open). Beside it runs the plain reference of the same rules;
// the two must agree on every field, frame byte, box, readout and command.
#include "platform/dialog/MessageBox.h"
#include "tests/tracking/ReferenceTracker.h"
#include "tracking/FrameHandler.h"
#include "tracking/LimbTracking.h"
#include "tracking/TrackingPanel.h"
#include "tracking/TrackingStore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads the input front to back; past its end every value is 0.
class CInput {
public:
    // Each read takes the next byte, so the order of reads below fixes what every stored input
    // means; reordering them changes the meaning of every saved case.
    CInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Empty() const { return m_at >= m_size; }
    std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::int16_t Int16() { return static_cast<std::int16_t>(Byte() | Byte() << 8); }
    // The first half is masked to 16 bits so that its sign does not spill into the upper half.
    std::int32_t Int32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Int16() & 0xFFFF) | static_cast<std::uint32_t>(Int16()) << 16); }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// Keeps every readout and command the handler sends, in order, so they can be compared with the
// reference's lists; every command reports success.
class CRecordingPanel : public CTrackingPanel {
public:
    void ShowTrackShift(const std::string& text) override { texts.push_back(text); }
    bool SendMotionCommand(MotionCommand command) override
    {
        commands.push_back(command);
        return true;
    }
    std::vector<std::string> texts;
    std::vector<MotionCommand> commands;
};

// Bytes below 200 give one of five letters by b mod 5 (7 gives 'R'); the rest pass through as any
// character, so unknown side letters reach both trackers too.
char Letter(std::uint8_t b) { return b < 200 ? "oLRUD"[b % 5] : static_cast<char>(b); }

// Traps instead of returning, so the run stops at the first broken rule with the input that broke
// it.
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Arrays and structures are compared byte for byte; plain fields are compared with ==.
bool SameStores(const TrackingStore& a, const TrackingStore& b)
{
    auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    return same(a.greyFrame, b.greyFrame) && a.trackingEnabled == b.trackingEnabled &&
           a.trackingPhase == b.trackingPhase && a.limPosition1 == b.limPosition1 &&
           a.limPosition2 == b.limPosition2 && same(a.limbPoint1, b.limbPoint1) && same(a.limbPoint2, b.limbPoint2) &&
           same(a.limbPatch1, b.limbPatch1) && same(a.limbPatch2, b.limbPatch2) && same(a.refPatch1, b.refPatch1) &&
           same(a.refPatch2, b.refPatch2) && same(a.limbGradient1, b.limbGradient1) &&
           same(a.limbGradient2, b.limbGradient2) && same(a.refGradient1, b.refGradient1) &&
           same(a.refGradient2, b.refGradient2);
}

// A frame's pixels, in one of a few shapes chosen by the input.
void Paint(std::vector<std::uint8_t>& bytes, CInput& in)
{
    const std::uint8_t shape = in.Byte() % 4;
    if (shape == 0) {  // a Sun: centre, radius, disc and sky levels, painted row by row
        // The remainder keeps the sign, so the centre lies from -399 to 399 and the disc may sit
        // partly or wholly off the frame; the radius is 20 to 275.
        const int cx = in.Int16() % 400;
        const int cy = in.Int16() % 400;
        const int radius = 20 + in.Byte();
        const std::uint8_t disc = in.Byte();
        std::fill(bytes.begin(), bytes.end(), in.Byte());
        for (int y = 0; y < kFrameHeight; ++y) {
            const int dy = y - cy;
            int half = 0;
            // half ends as the largest span whose square plus dy squared stays below radius
            // squared: radius 20 on the centre row gives 19.
            while ((half + 1) * (half + 1) + dy * dy < radius * radius)
                ++half;
            if (dy * dy >= radius * radius)
                continue;
            // Both ends are clamped to the row and scaled by three bytes a pixel; the check below
            // stops buffers shorter than a frame from being written past.
            const std::size_t from = (static_cast<std::size_t>(y) * kFrameWidth + std::clamp(cx - half, 0, kFrameWidth)) * 3;
            const std::size_t to = (static_cast<std::size_t>(y) * kFrameWidth + std::clamp(cx + half + 1, 0, kFrameWidth)) * 3;
            if (from < to && to <= bytes.size())
                std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to), disc);
        }
    } else if (shape == 1) {  // the input's own bytes, repeated
        std::uint8_t pattern[61];
        for (std::uint8_t& b : pattern)
            b = in.Byte();
        // The last copy is cut to what is left, for buffer sizes that are not multiples of 61.
        for (std::size_t i = 0; i < bytes.size(); i += sizeof pattern)
            std::memcpy(bytes.data() + i, pattern, std::min(sizeof pattern, bytes.size() - i));
    } else if (shape == 2) {  // bright on one side of a column
        const int split = std::min(in.Byte() + in.Byte(), kFrameWidth);
        const std::uint8_t level = in.Byte();
        for (std::size_t row = 0; row < bytes.size(); row += kFrameWidth * 3) {
            const std::size_t end = std::min(bytes.size(), row + kFrameWidth * 3);
            const std::size_t cut = std::min(end, row + static_cast<std::size_t>(split) * 3);
            std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(row), bytes.begin() + static_cast<std::ptrdiff_t>(cut), level);
            std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(cut), bytes.begin() + static_cast<std::ptrdiff_t>(end),
                      static_cast<std::uint8_t>(255 - level));
        }
    } else {
        std::fill(bytes.begin(), bytes.end(), in.Byte());
    }
}

// Frame buffers of the usual size live for the whole run (fresh ones of 230,400 bytes
// for every frame would make the run mostly page faults); other sizes get a buffer of
// exactly their size, so a read or write past it is caught.
std::vector<std::uint8_t>& FrameBuffer(std::size_t size, int which)
{
    static std::vector<std::uint8_t> usual[2] = {std::vector<std::uint8_t>(kFrameBytes),
                                                 std::vector<std::uint8_t>(kFrameBytes)};
    static std::vector<std::uint8_t> other[2];
    if (size == kFrameBytes)
        return usual[which];
    // Assigning may keep a larger capacity from an earlier call; shrink_to_fit asks for exactly
    // size bytes again.
    other[which].assign(size, 0);
    other[which].shrink_to_fit();
    return other[which];
}

// One reference for the whole run, reset for each input: a fresh one is a large block
// that the allocator maps and unmaps every time.
CReferenceTracker* SharedReference()
{
    static CReferenceTracker reference;
    return &reference;
}

class CFuzzRun {
public:
    // Reads happen in this order: flags, phase, letters, two points, capture format. Flag bit 1
    // connects the recording panel, bit 2 makes every box deliver a frame, and bit 4 starts with
    // tracking on.
    explicit CFuzzRun(CInput& in) : m_in(in)
    {
        *m_reference = CReferenceTracker{};
        // Handler and reference start from the same default store, and the handler's tracker state
        // is reset too, so nothing carries over between inputs.
        m_reference->store = g_trackingStore = TrackingStore{};
        ResetTrackerState(g_trackerState);
        const std::uint8_t flags = m_in.Byte();
        g_pTrackingPanel = flags & 1 ? &m_panel : nullptr;
        m_reference->hasPanel = flags & 1;
        m_nestedFrames = flags & 2;
        SetBoth([&](TrackingStore& s) { s.trackingEnabled = flags & 4 ? 1 : 0; });
        SetPhase();
        SetLetters();
        const LimbPoint p1{m_in.Int16(), m_in.Int16()};
        const LimbPoint p2{m_in.Int16(), m_in.Int16()};
        SetBoth([&](TrackingStore& s) {
            s.limbPoint1 = p1;
            s.limbPoint2 = p2;
        });
        SetFormat();
        // Each box is recorded and answered OK at once; the previous hook is kept so the
        // destructor can put it back.
        m_previousBoxes = SetMessageBoxFunction([this](const MessageBoxRequest& box) {
            m_boxes.push_back(box.text);
            if (m_nestedFrames)
                DeliverNestedFrame();
            return IDOK;
        });
    }
    ~CFuzzRun()
    {
        SetMessageBoxFunction(std::move(m_previousBoxes));
        // The panel dies with the run, so no pointer to it may outlive the run.
        g_pTrackingPanel = nullptr;
    }

    void Run()
    {
        // Each input gets at most twelve events; byte mod 8 makes a frame twice as likely as each
        // other event.
        for (int event = 0; event < 12 && !m_in.Empty(); ++event) {
            switch (m_in.Byte() % 8) {
            case 0:
            case 1: Frame(); break;
            case 2: {
                const int cx = m_in.Int16();
                const int cy = m_in.Int16();
                SelectLimbPoint(cx, cy);
                m_reference->SelectLimbPoint(cx, cy);
                break;
            }
            case 3:
                OnTrackToggle();
                m_reference->OnTrackToggle();
                break;
            case 4:
                OnTrackPointReset();
                m_reference->OnTrackPointReset();
                break;
            case 5: SetLetters(); break;
            case 6: SetPhase(); break;
            default: SetFormat(); break;
            }
            // After every event, the stores, readouts, commands and boxes of both sides must
            // match.
            Check(SameStores(g_trackingStore, m_reference->store));
            Check(m_panel.texts == m_reference->readouts && m_panel.commands == m_reference->commands);
            Check(m_boxes == m_reference->boxes);
        }
    }

private:
    template <typename Change>
    void SetBoth(Change change)
    {
        change(g_trackingStore);
        change(m_reference->store);
    }
    void SetPhase()
    {
        const std::uint8_t b = m_in.Byte();
        // Bytes below 200 give phases 0 to 4; the rest become -56 to -1 as signed 8-bit values.
        SetBoth([&](TrackingStore& s) { s.trackingPhase = b < 200 ? b % 5 : static_cast<std::int8_t>(b); });
    }
    void SetLetters()
    {
        const char first = Letter(m_in.Byte());
        const char second = Letter(m_in.Byte());
        SetBoth([&](TrackingStore& s) {
            s.limPosition1 = first;
            s.limPosition2 = second;
        });
    }
    void SetFormat()
    {
        const std::uint8_t kind = m_in.Byte();
        // kind mod 3 chooses the source: 0 takes the usual frame size, 1 a 16-bit value and 2 a
        // 32-bit value from the input, read for width and then for height.
        const LONG width = kind % 3 == 0 ? kFrameWidth : kind % 3 == 1 ? m_in.Int16() : m_in.Int32();
        const LONG height = kind % 3 == 0 ? kFrameHeight : kind % 3 == 1 ? m_in.Int16() : m_in.Int32();
        SetBoth([&](TrackingStore& s) {
            s.captureFormat.bmiHeader.biWidth = width;
            s.captureFormat.bmiHeader.biHeight = height;
        });
    }

    void Frame()
    {
        // size mod 4 chooses the frame: 1 reads a claimed byte count for the usual buffer, 2 makes
        // a buffer of 0 to 262,140 bytes (an Int16 of -1 gives 65,535 x 4), 3 passes no data
        // pointer, and 0 is a plain full frame.
        const std::uint8_t size = m_in.Byte();
        std::size_t buffer = kFrameBytes;
        DWORD used = kFrameBytes;
        if (size % 4 == 1)
            used = static_cast<DWORD>(m_in.Int32());
        else if (size % 4 == 2)
            buffer = static_cast<std::uint16_t>(m_in.Int16()) * 4u;
        std::vector<std::uint8_t>& bytes = FrameBuffer(buffer, 0);
        Paint(bytes, m_in);
        std::vector<std::uint8_t>& copy = FrameBuffer(buffer, 1);
        // The reference gets equal pixels in its own buffer; the check at the end requires both
        // sides to have left them alike.
        copy = bytes;
        VIDEOHDR header{};
        VIDEOHDR copyHeader{};
        header.lpData = size % 4 == 3 ? nullptr : bytes.data();
        copyHeader.lpData = size % 4 == 3 ? nullptr : copy.data();
        header.dwBufferLength = copyHeader.dwBufferLength = static_cast<DWORD>(buffer);
        header.dwBytesUsed = copyHeader.dwBytesUsed = used;
        // The handler must answer 1 to every frame, whatever the header says.
        Check(OnCaptureFrame(nullptr, &header) == 1);
        m_reference->OnCaptureFrame(&copyHeader);
        Check(bytes == copy);
    }

    void DeliverNestedFrame()
    {
        // A grey frame of level 77 is given to the handler alone while a box is open; the handler
        // must answer 1 and leave the pixels unchanged.
        static const std::vector<std::uint8_t> grey(kFrameBytes, std::uint8_t{77});
        static std::vector<std::uint8_t> bytes(kFrameBytes);
        bytes = grey;
        VIDEOHDR header{};
        header.lpData = bytes.data();
        header.dwBufferLength = header.dwBytesUsed = kFrameBytes;
        Check(OnCaptureFrame(nullptr, &header) == 1);
        Check(bytes == grey);
    }

    CInput& m_in;
    CRecordingPanel m_panel;
    // Set from the shared reference before the constructor body runs, and that body then resets
    // it.
    CReferenceTracker* m_reference = SharedReference();
    std::vector<std::string> m_boxes;
    MessageBoxFunction m_previousBoxes;
    bool m_nestedFrames = false;
};

}  // namespace

// Each input is one run: set-up, up to twelve events, and the hooks restored when run goes out of
// scope.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CInput in(data, size);
    CFuzzRun run(in);
    run.Run();
    return 0;
}
