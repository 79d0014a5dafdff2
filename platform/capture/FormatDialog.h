#pragma once
// The capture driver's format dialog: the sizes and depths the driver offers, the
// current one selected.
#include "platform/capture/CaptureDriver.h"

#include <QDialog>

#include <vector>

class QListWidget;

class CFormatDialog : public QDialog {
    Q_OBJECT
public:
    CFormatDialog(std::vector<FrameSize> sizes, const FrameSize& current, QWidget* parent);

    // The entry selected when the dialog was accepted.
    FrameSize Chosen() const;
    QListWidget* List() const { return m_list; }

private:
    std::vector<FrameSize> m_sizes;
    QListWidget* m_list;
};
