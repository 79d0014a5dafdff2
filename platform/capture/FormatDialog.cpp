/*
 * Builds the format dialog: an optional camera chooser with a naming button, the list of frame
 * sizes, an optional settings button, and OK and Cancel. The list shows m_sizes, which starts as
 * the driver's sizes and becomes the selected camera's sizes once the chooser holds cameras.
 * Switching cameras keeps the chosen size when the new camera offers it. NameCamera appends to the
 * chooser and to m_cameraInfos together, so their indexes match. The caller reads the results
 * after exec.
 */
#include "platform/capture/FormatDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

CFormatDialog::CFormatDialog(std::vector<CameraInfo> cameras, int currentCamera, std::vector<FrameSize> sizes,
                             const FrameSize& current, QWidget* parent, std::function<void(QWidget*)> openSettings,
                             CameraNamer namer)
    : QDialog(parent), m_cameraInfos(std::move(cameras)), m_namer(std::move(namer)), m_sizes(std::move(sizes)),
      m_list(new QListWidget(this))
{
    setObjectName("VideoFormatDialog");
    setWindowTitle("Video Format");
    m_list->setObjectName("formats");
    auto* layout = new QVBoxLayout(this);
    // Without cameras or a namer, m_cameras stays null and ChosenCamera answers -1.
    if (!m_cameraInfos.empty() || m_namer.ask) {
        m_cameras = new QComboBox(this);
        m_cameras->setObjectName("cameras");
        for (const CameraInfo& camera : m_cameraInfos)
            m_cameras->addItem(QString::fromStdString(camera.description));
        if (!m_cameraInfos.empty()) {
            // An out-of-range index is clamped: -1 selects the first camera, and 7 with three
            // cameras selects the third.
            m_cameras->setCurrentIndex(std::clamp(currentCamera, 0, static_cast<int>(m_cameraInfos.size()) - 1));
            // The sizes come from the combo's actual index, so the clamped camera decides them.
            m_sizes = CameraFrameSizes(m_cameraInfos[static_cast<std::size_t>(m_cameras->currentIndex())]);
        }
        // Connected only after the initial selection, so that selection does not fire it; the
        // guard skips -1, which an emptied combo reports.
        connect(m_cameras, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (index < 0 || index >= static_cast<int>(m_cameraInfos.size()))
                return;
            // Read before m_sizes is replaced, because Chosen indexes m_sizes.
            const FrameSize wanted = Chosen();
            m_sizes = CameraFrameSizes(m_cameraInfos[static_cast<std::size_t>(index)]);
            ShowSizes(wanted);
        });
        layout->addWidget(new QLabel(QStringLiteral("카메라"), this));
        layout->addWidget(m_cameras);
        if (m_namer.ask) {
            auto* name = new QPushButton(QString::fromStdString(m_namer.buttonText), this);
            name->setObjectName("nameCamera");
            // Return stays OK's, wherever the focus is left when the window it opens closes.
            name->setAutoDefault(false);
            // With no camera to choose, naming one is where the operator starts.
            if (m_cameraInfos.empty())
                name->setFocus();
            connect(name, &QPushButton::clicked, this, &CFormatDialog::NameCamera);
            layout->addWidget(name);
        }
        layout->addWidget(new QLabel(QStringLiteral("해상도"), this));
    }
    // With no sizes the list stays empty and Chosen answers an empty FrameSize.
    ShowSizes(current);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double-click accepts, as OK does.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(m_list);
    if (openSettings) {
        auto* settings = new QPushButton(QStringLiteral("카메라 설정..."), this);
        settings->setObjectName("cameraSettings");
        // The lambda holds its own copy of openSettings and passes the dialog as the parent.
        connect(settings, &QPushButton::clicked, this, [this, openSettings] { openSettings(this); });
        layout->addWidget(settings);
    }
    layout->addWidget(buttons);
}

// A camera named again is selected where it is listed; a new one joins the list.
void CFormatDialog::NameCamera()
{
    // ask may open a nested window, during which this dialog can be destroyed.
    QPointer<CFormatDialog> alive(this);
    std::optional<CameraEntry> named = m_namer.ask(this);
    // The dialog goes with its owner, which may have been closed meanwhile.
    if (!alive || !named)
        return;
    // Cameras are matched by id, not by description.
    const auto listed = std::find_if(m_cameraInfos.begin(), m_cameraInfos.end(),
                                     [&named](const CameraInfo& camera) { return camera.id == named->info.id; });
    if (listed != m_cameraInfos.end()) {
        // Selecting a different index fires currentIndexChanged, which refreshes the sizes.
        m_cameras->setCurrentIndex(static_cast<int>(listed - m_cameraInfos.begin()));
        return;
    }
    // The name button exists only alongside the chooser, so m_cameras is non-null here; both lists
    // grow together, keeping combo indexes equal to m_cameraInfos indexes.
    m_cameraInfos.push_back(named->info);
    m_named.push_back(std::move(*named));
    m_cameras->addItem(QString::fromStdString(m_cameraInfos.back().description));
    m_cameras->setCurrentIndex(m_cameras->count() - 1);
}

void CFormatDialog::ShowSizes(const FrameSize& wanted)
{
    m_list->clear();
    for (const FrameSize& size : m_sizes)
        m_list->addItem(QString("%1 x %2, %3 bits").arg(size.width).arg(size.height).arg(size.bitCount));
    // Keeps wanted selected if the new list offers it; otherwise the first row is selected.
    const auto at = std::find(m_sizes.begin(), m_sizes.end(), wanted);
    m_list->setCurrentRow(at == m_sizes.end() ? 0 : static_cast<int>(at - m_sizes.begin()));
}

FrameSize CFormatDialog::Chosen() const
{
    const int row = m_list->currentRow();
    // A row of -1 or one past the list gives an empty FrameSize.
    return row >= 0 && row < static_cast<int>(m_sizes.size()) ? m_sizes[static_cast<std::size_t>(row)] : FrameSize{};
}

int CFormatDialog::ChosenCamera() const
{
    return m_cameras ? m_cameras->currentIndex() : -1;
}
