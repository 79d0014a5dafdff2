/*
 * Builds the INDI camera window and runs its camera search. 찾기 parses the server field, starts a
 * CIndiCameraSearch and a 50 ms timer, and the timer polls the search until it yields one result,
 * which fills the device list. Accepting parses server and device together and keeps the target
 * only when both parse; otherwise the reason goes into the window's line and the window stays
 * open. AskIndiCamera shows the window modally and turns an accepted target into a camera entry.
 */
#include "platform/indicamera/IndiCameraDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// How often the search is asked what the server told: quick enough that the list follows the
// server's answer at once.
constexpr int kSearchTickMs = 50;

// Only leading and trailing whitespace goes, so " localhost:7624 " parses as "localhost:7624".
std::string Trimmed(const QString& text)
{
    return text.trimmed().toStdString();
}

}  // namespace

CIndiCameraDialog::CIndiCameraDialog(const std::string& server, QWidget* parent, IndiCameraSearchTimes times)
    : QDialog(parent), m_search(times), m_server(new QLineEdit(QString::fromStdString(server), this)),
      m_find(new QPushButton(QStringLiteral("찾기"), this)), m_device(new QComboBox(this)), m_line(new QLabel(this))
{
    setWindowTitle(QString::fromUtf8(kIndiCameraDialogTitle));
    setMinimumWidth(420);
    m_server->setObjectName(QStringLiteral("server"));
    m_server->setPlaceholderText(QStringLiteral("localhost:7624"));
    m_find->setObjectName(QStringLiteral("find"));
    // Return stays 확인's.
    m_find->setAutoDefault(false);
    m_device->setObjectName(QStringLiteral("device"));
    // Editable so a device can be typed without any search; NoInsert keeps typed names out of the
    // list, which then holds only what a search returned.
    m_device->setEditable(true);
    m_device->setInsertPolicy(QComboBox::NoInsert);
    m_device->lineEdit()->setPlaceholderText(QStringLiteral("CCD Simulator"));
    m_line->setObjectName(QStringLiteral("line"));
    m_line->setWordWrap(true);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("INDI 서버 (호스트:포트)"), this), 0, 0, 1, 2);
    fields->addWidget(m_server, 1, 0);
    fields->addWidget(m_find, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("카메라 장치 이름"), this), 2, 0, 1, 2);
    fields->addWidget(m_device, 3, 0, 1, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("확인"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("취소"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_find, &QPushButton::clicked, this, &CIndiCameraDialog::OnFind);
    m_searchTick.setInterval(kSearchTickMs);
    // The timer only runs between OnFind and the result it is waiting for.
    connect(&m_searchTick, &QTimer::timeout, this, &CIndiCameraDialog::OnSearchTick);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_line);
    layout->addWidget(buttons);
}

void CIndiCameraDialog::OnFind()
{
    const IndiTargetParse server = ParseIndiServer(Trimmed(m_server->text()));
    // A server that does not parse leaves the search, the button and the device list as they were.
    if (!server.target) {
        m_line->setText(QStringLiteral("INDI 서버를 알 수 없습니다: ") + QString::fromStdString(server.error));
        return;
    }
    m_line->setText(QStringLiteral("INDI 서버 %1에서 카메라를 찾습니다...")
                        .arg(QString::fromStdString(FormatIndiServer(*server.target))));
    // The button stays off until OnSearchTick takes a result, so no second search starts over a
    // running one.
    m_find->setEnabled(false);
    m_search.Start(*server.target);
    // Started even when Start failed at once: the search then holds its failure, and the first
    // tick hands it out.
    m_searchTick.start();
}

void CIndiCameraDialog::OnSearchTick()
{
    const std::optional<IndiCameraSearchResult> found = m_search.Poll();
    // Nothing yet: the timer keeps running and asks again in 50 ms.
    if (!found)
        return;
    m_searchTick.stop();
    m_find->setEnabled(true);
    m_line->setText(QString::fromStdString(found->line));
    // An empty result keeps the earlier list and any typed name; only the line tells why.
    if (found->cameras.empty())
        return;
    m_device->clear();
    for (const std::string& camera : found->cameras)
        m_device->addItem(QString::fromStdString(camera));
    m_device->setCurrentIndex(0);
}

void CIndiCameraDialog::accept()
{
    // Both fields are parsed together; on failure the window stays open and m_target keeps its
    // earlier value.
    const IndiTargetParse parsed = ParseIndiServerDevice(Trimmed(m_server->text()), Trimmed(m_device->currentText()));
    if (!parsed.target) {
        m_line->setText(QStringLiteral("INDI 카메라를 정할 수 없습니다: ") + QString::fromStdString(parsed.error));
        return;
    }
    m_target = *parsed.target;
    // Closes only after m_target holds the parsed camera, so Target() is set once exec returns
    // Accepted.
    QDialog::accept();
}

std::optional<CameraEntry> AskIndiCamera(QWidget* parent, const std::string& firstServer, const StretchLevels& levels,
                                         CIndiCamera::LineHandler lines, CIndiCaptureDriver::KeepLevels keepLevels)
{
    // The window goes with its parent, which may be closed while it is open.
    QPointer<CIndiCameraDialog> dialog = new CIndiCameraDialog(firstServer, parent);
    // exec runs a nested event loop; if the parent is destroyed meanwhile it takes the dialog
    // along and the QPointer turns null.
    const int result = dialog->exec();
    if (!dialog)
        return std::nullopt;
    const IndiTarget target = dialog->Target();
    // The target is copied out first; deleting here ends the window now rather than when its
    // parent goes.
    delete dialog.data();
    if (result != QDialog::Accepted)
        return std::nullopt;
    return IndiCameraEntry(target, levels, std::move(lines), std::move(keepLevels));
}
