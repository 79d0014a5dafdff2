/*
 * Lets the operator pick the serial port and baud rate. Each choice is written straight into
 * LinkSettings when it is selected, not on OK. OnInitDialog adds a wrapping label below the
 * template's controls and enlarges the window to hold it. Each port selection then refreshes that
 * label with how the chosen name resolves at that moment.
 */
#include "dialogs/SetupDlg.h"

#include "platform/codepage/Cp949.h"
#include "resources/Resource.h"
#include "serial/PortDirectory.h"
#include "serial/PortTexts.h"
#include "resources/Resources.h"
#include "settings/Settings.h"

#include <QLabel>
#include <QWidget>

#include <algorithm>

namespace {

// The line sits under the template's controls, which keep their places; the dialog
// grows by its height.
constexpr int kLineX = 7;
constexpr int kLineY = 54;
constexpr int kLineWidth = 173;
constexpr int kLineHeight = 26;

}  // namespace

CSetupDlg::CSetupDlg(CWnd* parent) : CDialog(LoadDialogTemplate(IDD_SETUP), parent)
{
    OnNotify(IDC_PORT_LIST, CBN_SELCHANGE, [this] { OnPortChange(); });
    OnNotify(IDC_BAUD_LIST, CBN_SELCHANGE, [this] { OnBaudChange(); });
}

void CSetupDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BAUD_LIST, m_baudList);
    DDX_Control(pDX, IDC_PORT_LIST, m_portList);
}

BOOL CSetupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    QWidget* window = GetWidget();
    m_resolutionLine = new QLabel(window);
    m_resolutionLine->setObjectName(QStringLiteral("portResolution"));
    m_resolutionLine->setWordWrap(true);
    m_resolutionLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Converts the dialog-unit constants above into pixels for this dialog.
    const QRect line = MapDialogRect(kLineX, kLineY, kLineWidth, kLineHeight);
    m_resolutionLine->setGeometry(line);
    m_resolutionLine->show();
    // The template's height is kept if it is already tall enough; otherwise the window grows to
    // the line's bottom plus a quarter of its height as a margin. For example, with top 108 and
    // height 52 the bottom is 159, so the height becomes 159 + 13 = 172.
    window->setFixedSize(window->width(), std::max(window->height(), line.bottom() + line.height() / 4));
    return TRUE;
}

// The selected item's text, never what may be typed into the list's field.
void CSetupDlg::OnPortChange()
{
    const QString item = m_portList.GetLBText(m_portList.GetCurSel());
    // The setting keeps the name as CP949 bytes, while the label below uses the UTF-8 text.
    LinkSettings::portName = Utf8ToCp949(item.toStdString());
    // The label exists only after OnInitDialog, so a selection notice that arrives earlier skips
    // it.
    if (m_resolutionLine) {
        const std::string name = item.toStdString();
        m_resolutionLine->setText(QString::fromStdString(PortResolutionText(name, ResolvePortNow(name))));
    }
}

void CSetupDlg::OnBaudChange()
{
    LinkSettings::baudRate = BaudRateFromItemText(m_baudList.GetLBText(m_baudList.GetCurSel()));
}

int BaudRateFromItemText(const QString& itemText)
{
    // The item text must match one of these rates exactly; any other text falls back to 9600. For
    // example, "115200" or an empty item both give 9600.
    for (int rate : {1200, 2400, 4800, 9600, 14400, 19200}) {
        if (itemText == QString::number(rate))
            return rate;
    }
    return 9600;
}
