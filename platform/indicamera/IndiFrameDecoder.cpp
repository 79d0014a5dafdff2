/*
 * Decodes submitted BLOBs on a worker thread into one of two fixed view buffers and lets the
 * owner's thread take the newest finished one. Submit overwrites a single waiting slot under the
 * mutex and wakes the worker. DecodeLoop swaps the slot's bytes out, applies pending stretch
 * levels, and decodes unlocked into the buffer not on hand; it then relocks to swap the buffers or
 * queue the error. HandOver reads the on-hand buffer under the same mutex, so the buffers cannot
 * swap while a handler runs. Refusal lines are held back against a set of told lines until
 * ForgetRefusals clears it.
 */
#include "platform/indicamera/IndiFrameDecoder.h"

#include "platform/cameraframes/FramePicture.h"

#include <algorithm>

namespace {

std::size_t ViewBytes()
{
    // The padded row stride ViewFrameStride gives for the view's width, times its height in rows.
    return ViewFrameStride(kIndiViewWidth) * kIndiViewHeight;
}

// 16 bits when the frame holds two bytes a pixel, else 8, which the reader checks.
RawFrameShape WithDepth(RawFrameShape shape, std::size_t bytes)
{
    // A negative width or height counts as 0, so pixels is 0 and the depth falls to 8; for a 640 x
    // 480 shape, 614400 bytes gives 16 and 307200 gives 8.
    const std::size_t pixels = static_cast<std::size_t>(std::max(shape.width, 0)) * std::max(shape.height, 0);
    shape.bitsPerSample = pixels > 0 && bytes == 2 * pixels ? 16 : 8;
    return shape;
}

}  // namespace

// Both buffers are sized to a full view frame before the thread, initialised last, can write into
// one.
CIndiFrameDecoder::CIndiFrameDecoder()
    : m_frames{std::vector<std::uint8_t>(ViewBytes()), std::vector<std::uint8_t>(ViewBytes())},
      m_thread([this] { DecodeLoop(); })
{
}

CIndiFrameDecoder::~CIndiFrameDecoder()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so the worker's wait predicate sees it; if a BLOB is also waiting,
        // the worker returns without decoding it.
        m_quit = true;
    }
    m_blobWaiting.notify_all();
    m_thread.join();
}

void CIndiFrameDecoder::Submit(std::span<const std::uint8_t> data, const std::string& format)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // An earlier BLOB the worker has not taken yet is overwritten here; it counts in
        // m_submitted but never in m_done.
        m_blob.assign(data.begin(), data.end());
        m_format = format;
        m_hasBlob = true;
        ++m_submitted;
    }
    m_blobWaiting.notify_all();
}

bool CIndiFrameDecoder::SetStretch(const StretchLevels& levels, std::string* error)
{
    *error = CheckStretchLevels(levels);
    // Levels are checked before locking; the worker only picks them up before its next decode, so
    // a frame already decoding keeps the old levels.
    if (!error->empty())
        return false;
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_levels = levels;
    m_levelsChanged = true;
    return true;
}

void CIndiFrameDecoder::SetStreamShape(const RawFrameShape& shape)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_streamShape = shape;
}

void CIndiFrameDecoder::DecodeLoop()
{
    CCameraFrameDecoder decoder;
    std::vector<std::uint8_t> blob;
    std::string format;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_blobWaiting.wait(lock, [this] { return m_quit || m_hasBlob; });
        if (m_quit)
            return;
        // Taken out of the slot, so the next BLOB can be submitted meanwhile.
        blob.swap(m_blob);
        format.swap(m_format);
        m_hasBlob = false;
        // The worker's own decoder takes the levels under the lock; they passed CheckStretchLevels
        // in SetStretch, so the error text is not looked at.
        if (m_levelsChanged) {
            std::string ignored;
            decoder.SetStretch(m_levels, &ignored);
            m_levelsChanged = false;
        }
        // The stream shape is read under the lock, and the depth is judged from this BLOB's own
        // size.
        const RawFrameShape shape = WithDepth(m_streamShape, blob.size());
        // Only this thread changes m_onHand, and HandOver reads only m_frames[m_onHand], so
        // writing the other buffer after unlocking does not clash with a handler.
        std::vector<std::uint8_t>& target = m_frames[1 - m_onHand];
        // Unlocked for the decode, so Submit, HandOver and the counters are not held up by a large
        // file.
        lock.unlock();
        std::string error;
        const bool decoded =
            decoder.Decode(blob, format, shape, ViewFrame{target, kIndiViewWidth, kIndiViewHeight}, &error);
        lock.lock();
        if (decoded) {
            // The freshly written buffer becomes the one on hand; a previous frame the owner never
            // took is skipped.
            m_onHand = 1 - m_onHand;
            m_onHandSize = {decoder.PictureWidth(), decoder.PictureHeight()};
            m_fresh = true;
        } else {
            // A refused BLOB leaves both buffers and m_fresh as they were.
            m_refusals.push_back(std::move(error));
        }
        ++m_done;
    }
}

IndiFrameSize CIndiFrameDecoder::FrameOnHandSize() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_onHandSize;
}

bool CIndiFrameDecoder::HandOver(const FrameHandler& handler)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // m_fresh is cleared even when handler is empty, so each frame is handed over at most once.
    if (!m_fresh)
        return false;
    m_fresh = false;
    if (handler)
        handler(m_frames[m_onHand]);
    return true;
}

std::vector<std::string> CIndiFrameDecoder::TakeRefusals()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> lines;
    // Repeats within one batch collapse too: with nothing told yet, refusals A, A, B return A and
    // B.
    for (std::string& refusal : m_refusals)
        if (m_told.insert(refusal).second)
            lines.push_back(std::move(refusal));
    m_refusals.clear();
    return lines;
}

void CIndiFrameDecoder::ForgetRefusals()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Only the told set is cleared; refusals not yet taken stay queued.
    m_told.clear();
}

int CIndiFrameDecoder::Submitted() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_submitted;
}

int CIndiFrameDecoder::Done() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_done;
}
