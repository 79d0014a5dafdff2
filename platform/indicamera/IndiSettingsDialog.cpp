/*
 * Builds a form of spin boxes seeded from the camera's current values. Gain, binning and region
 * rows are added only when the camera reports the matching property, and the stream-rate row only
 * while it is also streaming. OK runs Apply and then closes the dialog whatever Apply returns;
 * Cancel closes it without sending anything. Apply compares each box with the camera's value at
 * that moment and sends only the ones that differ, so an untouched dialog sends nothing.
 */
#include "platform/indicamera/IndiSettingsDialog.h"

#include "platform/indicamera/IndiCameraPlan.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>

namespace {

// Wide ranges: what the camera offers is its to tell, in a line for a value it refuses.
QDoubleSpinBox* NumberBox(QWidget* parent, const char* name, double maximum, int decimals, double value)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    // Decimals are set before range and value, since the box rounds what it holds to its decimals.
    box->setDecimals(decimals);
    // The range is set before the value, which is clamped into it: an exposure of 5000 s shows as
    // 3600.
    box->setRange(0, maximum);
    box->setValue(value);
    return box;
}

QSpinBox* LevelBox(QWidget* parent, const char* name, int minimum, int value)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    // Up to 65535, the largest unsigned 16-bit value; each caller gives its own minimum, 0 for
    // black and 1 for white.
    box->setRange(minimum, 65535);
    box->setValue(value);
    return box;
}

QSpinBox* CountBox(QWidget* parent, const char* name, int minimum, int maximum, double value)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    // The double is truncated toward zero, so a camera value of 12.7 shows as 12, and Apply then
    // finds it different from the camera's.
    box->setValue(static_cast<int>(value));
    return box;
}

}  // namespace

CIndiSettingsDialog::CIndiSettingsDialog(CIndiCamera& camera, KeepLevels keep, QWidget* parent)
    : QDialog(parent), m_camera(camera), m_keep(std::move(keep))
{
    setObjectName("IndiCameraSettings");
    setWindowTitle(QStringLiteral("카메라 설정"));
    auto* layout = new QFormLayout(this);
    // Exposure in seconds, 0 to 3600, to four decimals.
    m_exposure = NumberBox(this, "exposure", 3600, 4, camera.Exposure());
    layout->addRow(QStringLiteral("노출 (초)"), m_exposure);
    // Gain and binning where the camera offers them.
    if (const std::optional<double> gain = camera.DeviceNumber(kCcdGain, kCcdGainValue)) {
        m_gain = NumberBox(this, "gain", 100000, 1, *gain);
        layout->addRow(QStringLiteral("게인"), m_gain);
    }
    if (const std::optional<double> binning = camera.DeviceNumber(kCcdBinning, kCcdBinningX)) {
        m_binning = new QSpinBox(this);
        m_binning->setObjectName("binning");
        m_binning->setRange(1, 16);
        // Truncated like CountBox, and clamped into 1 to 16 by the range set above.
        m_binning->setValue(static_cast<int>(*binning));
        layout->addRow(QStringLiteral("비닝"), m_binning);
    }
    // The four region boxes are made together, so Apply tests only m_regionX before reading all
    // four.
    if (const std::optional<IndiRegion> region = camera.Region()) {
        m_regionX = CountBox(this, "regionX", 0, 100000, region->x);
        m_regionY = CountBox(this, "regionY", 0, 100000, region->y);
        m_regionWidth = CountBox(this, "regionWidth", 1, 100000, region->width);
        m_regionHeight = CountBox(this, "regionHeight", 1, 100000, region->height);
        layout->addRow(QStringLiteral("영역 X"), m_regionX);
        layout->addRow(QStringLiteral("영역 Y"), m_regionY);
        layout->addRow(QStringLiteral("영역 너비"), m_regionWidth);
        layout->addRow(QStringLiteral("영역 높이"), m_regionHeight);
    }
    const std::optional<double> rate = camera.DeviceNumber(kStreamLimits, kStreamRateLimit);
    // A reported rate alone is not enough: the row appears only while the camera streams.
    if (rate && camera.Streaming()) {
        m_streamRate = CountBox(this, "streamRate", 1, 1000, *rate);
        layout->addRow(QStringLiteral("스트림 속도 (초당 프레임)"), m_streamRate);
    }
    m_black = LevelBox(this, "black", 0, camera.Stretch().black);
    m_white = LevelBox(this, "white", 1, camera.Stretch().white);
    layout->addRow(QStringLiteral("흑색 레벨"), m_black);
    layout->addRow(QStringLiteral("백색 레벨"), m_white);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Apply's result is not looked at; the dialog closes either way.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
}

bool CIndiSettingsDialog::Apply()
{
    // Each setter is called before the && all test, so every changed value is still sent after an
    // earlier one is refused.
    bool all = true;
    if (m_exposure->value() != m_camera.Exposure())
        all = m_camera.SetExposure(m_exposure->value()) && all;
    // DeviceNumber is read again at this point; if the property has gone since the dialog opened,
    // the empty optional compares unequal and SetGain is still called.
    if (m_gain && m_camera.DeviceNumber(kCcdGain, kCcdGainValue) != m_gain->value())
        all = m_camera.SetGain(m_gain->value()) && all;
    if (m_binning && m_camera.DeviceNumber(kCcdBinning, kCcdBinningX) != m_binning->value())
        all = m_camera.SetBinning(m_binning->value()) && all;
    if (m_regionX) {
        // The boxes hold whole numbers, sent as doubles, and compared against the camera's
        // optional region.
        const IndiRegion region{static_cast<double>(m_regionX->value()), static_cast<double>(m_regionY->value()),
                                static_cast<double>(m_regionWidth->value()),
                                static_cast<double>(m_regionHeight->value())};
        if (m_camera.Region() != region)
            all = m_camera.SetRegion(region) && all;
    }
    if (m_streamRate && m_camera.DeviceNumber(kStreamLimits, kStreamRateLimit) != m_streamRate->value())
        all = m_camera.SetStreamRate(m_streamRate->value()) && all;
    const StretchLevels levels{m_black->value(), m_white->value()};
    if (levels != m_camera.Stretch()) {
        const bool taken = m_camera.SetStretch(levels);
        // The keep function gets only levels the camera took, so refused levels are never passed
        // on to be kept.
        if (taken && m_keep)
            m_keep(levels);
        all = taken && all;
    }
    return all;
}
