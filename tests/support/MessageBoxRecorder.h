#pragma once
// Stands in for the modal message box for the lifetime of the object: records every box
// the code asks for and answers it at once.
#include "platform/dialog/MessageBox.h"

#include <string>
#include <utility>
#include <vector>

class MessageBoxRecorder {
public:
    MessageBoxRecorder()
    {
        m_previous = SetMessageBoxFunction([this](const MessageBoxRequest& request) {
            m_boxes.push_back(request);
            if (m_onShow)
                m_onShow(request);
            return IDOK;
        });
    }
    ~MessageBoxRecorder() { SetMessageBoxFunction(std::move(m_previous)); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    const std::vector<MessageBoxRequest>& Boxes() const { return m_boxes; }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : m_boxes)
            texts.push_back(box.text);
        return texts;
    }
    void Clear() { m_boxes.clear(); }
    // Runs while a box is "open", as the operator's reaction would.
    void OnShow(std::function<void(const MessageBoxRequest&)> action) { m_onShow = std::move(action); }

private:
    MessageBoxFunction m_previous;
    std::vector<MessageBoxRequest> m_boxes;
    std::function<void(const MessageBoxRequest&)> m_onShow;
};
