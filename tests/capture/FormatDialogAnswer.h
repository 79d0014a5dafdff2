#pragma once
// Answers the driver's modal format dialog from a zero-delay timer, as the operator
// would: picks a row and presses OK, or cancels.
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

inline void AnswerFormatDialog(int row, bool ok, bool* seen, QStringList* items = nullptr)
{
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        *seen = true;
        auto* list = dialog->findChild<QListWidget*>("formats");
        ASSERT_NE(list, nullptr);
        if (items) {
            for (int i = 0; i < list->count(); ++i)
                items->push_back(list->item(i)->text());
        }
        list->setCurrentRow(row);
        ok ? dialog->accept() : dialog->reject();
    });
}
