#include "platform/capture/FormatDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

CFormatDialog::CFormatDialog(std::vector<CameraInfo> cameras, int currentCamera, std::vector<FrameSize> sizes,
                             const FrameSize& current, QWidget* parent, std::function<void(QWidget*)> openSettings)
    : QDialog(parent), m_cameraInfos(std::move(cameras)), m_sizes(std::move(sizes)), m_list(new QListWidget(this))
{
    setObjectName("VideoFormatDialog");
    setWindowTitle("Video Format");
    m_list->setObjectName("formats");
    auto* layout = new QVBoxLayout(this);
    if (!m_cameraInfos.empty()) {
        m_cameras = new QComboBox(this);
        m_cameras->setObjectName("cameras");
        for (const CameraInfo& camera : m_cameraInfos)
            m_cameras->addItem(QString::fromStdString(camera.description));
        m_cameras->setCurrentIndex(std::clamp(currentCamera, 0, static_cast<int>(m_cameraInfos.size()) - 1));
        m_sizes = CameraFrameSizes(m_cameraInfos[static_cast<std::size_t>(m_cameras->currentIndex())]);
        connect(m_cameras, &QComboBox::currentIndexChanged, this, [this](int index) {
            const FrameSize wanted = Chosen();
            m_sizes = CameraFrameSizes(m_cameraInfos[static_cast<std::size_t>(index)]);
            ShowSizes(wanted);
        });
        layout->addWidget(new QLabel(QStringLiteral("카메라"), this));
        layout->addWidget(m_cameras);
        layout->addWidget(new QLabel(QStringLiteral("해상도"), this));
    }
    ShowSizes(current);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(m_list);
    if (openSettings) {
        auto* settings = new QPushButton(QStringLiteral("카메라 설정..."), this);
        settings->setObjectName("cameraSettings");
        connect(settings, &QPushButton::clicked, this, [this, openSettings] { openSettings(this); });
        layout->addWidget(settings);
    }
    layout->addWidget(buttons);
}

void CFormatDialog::ShowSizes(const FrameSize& wanted)
{
    m_list->clear();
    for (const FrameSize& size : m_sizes)
        m_list->addItem(QString("%1 x %2, %3 bits").arg(size.width).arg(size.height).arg(size.bitCount));
    const auto at = std::find(m_sizes.begin(), m_sizes.end(), wanted);
    m_list->setCurrentRow(at == m_sizes.end() ? 0 : static_cast<int>(at - m_sizes.begin()));
}

FrameSize CFormatDialog::Chosen() const
{
    const int row = m_list->currentRow();
    return row >= 0 && row < static_cast<int>(m_sizes.size()) ? m_sizes[static_cast<std::size_t>(row)] : FrameSize{};
}

int CFormatDialog::ChosenCamera() const
{
    return m_cameras ? m_cameras->currentIndex() : -1;
}
