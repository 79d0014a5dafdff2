#include "platform/capture/FormatDialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

CFormatDialog::CFormatDialog(std::vector<FrameSize> sizes, const FrameSize& current, QWidget* parent)
    : QDialog(parent), m_sizes(std::move(sizes)), m_list(new QListWidget(this))
{
    setObjectName("VideoFormatDialog");
    setWindowTitle("Video Format");
    m_list->setObjectName("formats");
    for (const FrameSize& size : m_sizes)
        m_list->addItem(QString("%1 x %2, %3 bits").arg(size.width).arg(size.height).arg(size.bitCount));
    const auto at = std::find(m_sizes.begin(), m_sizes.end(), current);
    m_list->setCurrentRow(at == m_sizes.end() ? 0 : static_cast<int>(at - m_sizes.begin()));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
}

FrameSize CFormatDialog::Chosen() const
{
    const int row = m_list->currentRow();
    return row >= 0 && row < static_cast<int>(m_sizes.size()) ? m_sizes[static_cast<std::size_t>(row)] : FrameSize{};
}
