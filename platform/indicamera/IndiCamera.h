#pragma once
// An INDI camera as a source of view frames, over the INDI client library: it takes the
// camera's video stream where it offers one (12 frames a second at least), else exposures
// one after another, and each frame the camera sends is decoded into the view's 320 x 240
// frame off the owner's thread (IndiFrameDecoder.h). The library's
// callbacks run on its own thread; everything else runs on the owner's thread, which calls
// Pump() on a short timer: it connects the device, starts the next exposure when a BLOB
// came, hands a new frame to the frame function, and tells when the camera vanishes (its
// server lost, or no BLOB for a while) and comes back (it connects again by itself).
#include "indi/IndiProperty.h"
#include "indi/IndiTarget.h"
#include "platform/indicamera/IndiCameraPlan.h"
#include "platform/indicamera/IndiFrameDecoder.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class CIndiClient;
class CIndiEventQueue;

struct IndiCameraTimeouts {
    std::chrono::milliseconds server{3000};    // the server's answer to a connection
    std::chrono::milliseconds device{8000};    // the device's properties, its connection included
    std::chrono::milliseconds frame{5000};     // beyond the exposure, before the camera counts as vanished
    std::chrono::milliseconds reconnect{2000}; // between attempts to reach a vanished camera
};

class CIndiCamera {
public:
    using LineHandler = std::function<void(const std::string&)>;
    using FrameHandler = CIndiFrameDecoder::FrameHandler;
    using PresenceHandler = std::function<void(bool present)>;

    CIndiCamera(LineHandler lines, FrameHandler frames, PresenceHandler presence, IndiCameraTimeouts timeouts = {});
    ~CIndiCamera();
    CIndiCamera(const CIndiCamera&) = delete;
    CIndiCamera& operator=(const CIndiCamera&) = delete;

    // Starts reaching the camera; it keeps trying until Stop. Lines tell how it goes.
    void Start(const IndiTarget& target);
    // Exposures one after another even where the camera offers a stream; from the next
    // Start.
    void SetPreferStream(bool prefer) { m_preferStream = prefer; }
    void Stop();
    void Pump();

    bool Present() const { return m_present; }
    bool Streaming() const { return m_streaming; }
    // Exposure in seconds, and the camera's gain: sent now when the camera is ready, kept
    // for the next connection otherwise. False, with one line and the old value kept, for
    // a value the camera does not offer.
    bool SetExposure(double seconds);
    bool SetGain(double gain);
    // The same binning both ways.
    bool SetBinning(int binning);
    double Exposure() const { return m_exposure; }
    // The region of the sensor frames are taken from, for the exposures or the stream,
    // whichever the camera gives; and the most stream frames a second the camera sends.
    // Like the values above; a value the camera then refuses, or takes changed, is told
    // in one line and the old one kept.
    bool SetRegion(const IndiRegion& region);
    std::optional<IndiRegion> Region() const { return RegionOf(m_device, m_streaming); }
    bool SetStreamRate(double framesPerSecond);
    // A number as the device last told it; none before it did.
    std::optional<double> DeviceNumber(const char* property, const char* element) const;
    const StretchLevels& Stretch() const { return m_levels; }
    // The black and white levels the frames are stretched between; false with one line
    // for levels that do not pass CheckStretchLevels.
    bool SetStretch(const StretchLevels& levels);

    // Where the camera's BLOBs go; a test hands BLOBs of its own to it.
    CIndiFrameDecoder& Decoder() { return m_decoder; }

private:
    enum class State { Stopped, Connecting, Ready, Lost };

    void Connect();
    void DropConnection();
    void Apply(const struct IndiEvent& event);
    void CheckReadiness();
    void BecomeReady();
    void StartExposure();
    void StartStream();
    void SendStreamExposure();
    void AwaitStreamOff();
    bool SendSwitches(const IndiSwitchSet& switches);
    void SendBinning(int binning);
    void SendKeptRegion();
    bool SendAwaited(const IndiNumberSet& numbers, const std::string& what);
    void JudgeAnswerTo(const IndiPropertyValue& update);
    void KeepNumbers(const IndiNumberSet& numbers);
    void Vanish(const std::string& line);
    void SetPresent(bool present);
    void TakeDecoded();
    bool SendNumber(const char* property, const char* element, double value);
    bool SetNumber(const char* property, const char* element, double value, const std::string& what, double* kept);
    void Line(const std::string& text) const;

    LineHandler m_lines;
    FrameHandler m_frames;
    PresenceHandler m_presence;
    IndiCameraTimeouts m_timeouts;
    IndiTarget m_target;
    State m_state = State::Stopped;
    bool m_present = false;
    double m_exposure = 0.01;
    double m_gain = -1.0;  // negative: the camera's own
    int m_binning = 0;  // 0: the camera's own
    std::optional<IndiRegion> m_region;  // none: the camera's own
    double m_streamRate = 0.0;           // 0: the camera's own
    StretchLevels m_levels;
    bool m_preferStream = true;
    bool m_streaming = false;

    CIndiFrameDecoder m_decoder;  // before the client, whose thread submits to it
    std::shared_ptr<CIndiEventQueue> m_events;
    std::unique_ptr<CIndiClient> m_client;
    IndiDeviceView m_device;
    bool m_deviceConnectSent = false;
    std::chrono::steady_clock::time_point m_deadline;  // the device's, the frame's, or the next attempt's
    int m_blobsAnswered = 0;  // the BLOBs the exposure loop went on after
    std::string m_lastVanishLine;  // why the camera is out of reach, told once
    std::map<std::string, IndiSentNumbers> m_unanswered;  // by property
};
