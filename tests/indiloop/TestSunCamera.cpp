// A camera driver for the tests, run by indiserver like any other: it follows the
// telescope simulator's pointing (snooped EQUATORIAL_EOD_COORD) and shows the simulated
// Sun where that pointing puts it, as an 8-bit grey stream of 12.5 frames a second and
// as exposures uploaded as FITS. A test sets the scale and the drift in SUN_SCENE; the
// picture's home is the pointing at the first frame after the scene was set.
#include "sim/SunRenderer.h"
#include "tests/indiloop/SunScene.h"
#include "tests/indiloop/TestSunCamera.h"

#include <libindi/indiccd.h>
#include <libindi/stream/streammanager.h>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = CSunRenderer::kWidth;
constexpr int kHeight = CSunRenderer::kHeight;
constexpr int kFramePeriodMs = 80;

class CTestSunCamera final : public INDI::CCD {
public:
    CTestSunCamera() : m_colour(CSunRenderer::kFrameBytes) { setVersion(1, 0); }

protected:
    const char* getDefaultName() override { return kTestSunCameraDevice; }

    bool initProperties() override
    {
        CCD::initProperties();
        SetCCDCapability(CCD_HAS_STREAMING);
        addCaptureFormat({"INDI_MONO", "Mono", 8, true});
        IUFillNumber(&m_sceneN[0], kSunSceneScale, "Scale (arcsec/px)", "%.3f", 0.01, 100.0, 0.0, 1.0);
        IUFillNumber(&m_sceneN[1], kSunSceneDriftX, "Drift X (px/s)", "%.3f", -50.0, 50.0, 0.0, 0.0);
        IUFillNumber(&m_sceneN[2], kSunSceneDriftY, "Drift Y (px/s)", "%.3f", -50.0, 50.0, 0.0, 0.0);
        IUFillNumberVector(&m_sceneNP, m_sceneN.data(), static_cast<int>(m_sceneN.size()), getDeviceName(),
                           kSunSceneProperty, "Sun scene", MAIN_CONTROL_TAB, IP_RW, 0, IPS_IDLE);
        IUFillNumber(&m_pointingN[0], "RA", "RA", "%010.6m", 0.0, 24.0, 0.0, 0.0);
        IUFillNumber(&m_pointingN[1], "DEC", "DEC", "%010.6m", -90.0, 90.0, 0.0, 0.0);
        IUFillNumberVector(&m_pointingNP, m_pointingN.data(), static_cast<int>(m_pointingN.size()), kTestSunTelescope,
                           "EQUATORIAL_EOD_COORD", "", "", IP_RO, 0, IPS_IDLE);
        IDSnoopDevice(kTestSunTelescope, "EQUATORIAL_EOD_COORD");
        return true;
    }

    void ISGetProperties(const char* dev) override
    {
        CCD::ISGetProperties(dev);
        defineProperty(&m_sceneNP);
    }

    bool updateProperties() override
    {
        if (isConnected()) {
            SetCCDParams(kWidth, kHeight, 8, 5.6f, 5.6f);
            PrimaryCCD.setFrameBufferSize(kWidth * kHeight);
            Streamer->setPixelFormat(INDI_MONO, 8);
            Streamer->setSize(kWidth, kHeight);
        }
        const bool defined = CCD::updateProperties();
        // The stream manager lets 10 previews a second through unless told; the stream
        // runs at 12.5.
        if (isConnected()) {
            double fps[] = {15.0};
            char* names[] = {const_cast<char*>("LIMITS_PREVIEW_FPS")};
            CCD::ISNewNumber(getDeviceName(), "LIMITS", fps, names, 1);
        }
        return defined;
    }

    bool ISNewNumber(const char* dev, const char* name, double values[], char* names[], int n) override
    {
        if (dev && strcmp(dev, getDeviceName()) == 0 && strcmp(name, kSunSceneProperty) == 0) {
            // A value out of its range leaves the whole scene as it was.
            if (IUUpdateNumber(&m_sceneNP, values, names, n) != 0) {
                m_sceneNP.s = IPS_ALERT;
                IDSetNumber(&m_sceneNP, "The scene's values are out of range; the scene is unchanged.");
                return false;
            }
            m_sceneNP.s = IPS_OK;
            IDSetNumber(&m_sceneNP, nullptr);
            m_reference.reset();
            return true;
        }
        return CCD::ISNewNumber(dev, name, values, names, n);
    }

    bool ISSnoopDevice(XMLEle* root) override
    {
        if (IUSnoopNumber(root, &m_pointingNP) == 0)
            m_pointing = EquatorialPointing{m_pointingN[0].value, m_pointingN[1].value};
        return CCD::ISSnoopDevice(root);
    }

    bool Connect() override
    {
        Rearm();
        return true;
    }
    bool Disconnect() override { return true; }

    bool StartExposure(float duration) override
    {
        m_exposureEnd = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(duration));
        PrimaryCCD.setExposureDuration(duration);
        InExposure = true;
        return true;
    }
    bool AbortExposure() override
    {
        InExposure = false;
        return true;
    }
    bool StartStreaming() override { return true; }
    bool StopStreaming() override { return true; }

    // One timer serves the exposures and the stream: whichever is due gets a new picture.
    void TimerHit() override
    {
        if (!isConnected())
            return;
        if (InExposure && Clock::now() >= m_exposureEnd) {
            InExposure = false;
            PrimaryCCD.setExposureLeft(0);
            std::unique_lock lock(ccdBufferLock);
            Render(PrimaryCCD.getFrameBuffer());
            lock.unlock();
            ExposureComplete(&PrimaryCCD);
        }
        if (Streamer->isBusy()) {
            Render(m_streamFrame.data());
            Streamer->newFrame(m_streamFrame.data(), static_cast<uint32_t>(m_streamFrame.size()));
        }
        Rearm();
    }

private:
    // One timer at a time, however often the device is connected again.
    void Rearm()
    {
        if (m_timer >= 0)
            RemoveTimer(m_timer);
        m_timer = SetTimer(kFramePeriodMs);
    }

    // The frame for now into grey (kWidth x kHeight bytes). Every caller runs on the
    // driver's event loop, as the snooped pointing and the scene's changes do.
    void Render(std::uint8_t* grey)
    {
        const Clock::time_point now = Clock::now();
        if (!m_reference && m_pointing) {
            m_reference = m_pointing;
            m_sceneStart = now;
        }
        const SunScene scene{m_sceneN[0].value, m_sceneN[1].value, m_sceneN[2].value};
        const double seconds = m_reference ? std::chrono::duration<double>(now - m_sceneStart).count() : 0.0;
        const PictureOffset offset =
            m_reference ? SceneOffset(scene, *m_reference, *m_pointing, seconds) : PictureOffset{};
        m_renderer.Render(offset.x, offset.y, m_colour);
        BgrBottomUpToGreyTopDown(m_colour, kWidth, kHeight, {grey, static_cast<std::size_t>(kWidth * kHeight)});
    }

    std::array<INumber, 3> m_sceneN{};
    INumberVectorProperty m_sceneNP{};
    std::array<INumber, 2> m_pointingN{};
    INumberVectorProperty m_pointingNP{};

    CSunRenderer m_renderer;
    std::vector<std::uint8_t> m_colour;
    std::vector<std::uint8_t> m_streamFrame = std::vector<std::uint8_t>(kWidth * kHeight);
    std::optional<EquatorialPointing> m_pointing;
    std::optional<EquatorialPointing> m_reference;
    Clock::time_point m_sceneStart;
    Clock::time_point m_exposureEnd;
    int m_timer = -1;
};

// libindidriver's entry points reach the device through the instance it registers.
const std::unique_ptr<CTestSunCamera> g_testSunCamera = std::make_unique<CTestSunCamera>();

}  // namespace
