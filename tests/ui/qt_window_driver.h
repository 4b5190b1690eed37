#pragma once
// Driving the Qt window from a test: controls found by their "ctl<id>" names, rows picked
// with a real double-click.
#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTest>
#include <QWidget>

namespace quenlor::ui::qt {

template <typename T>
T* Find(QWidget& window, int id) {
    T* widget = window.findChild<T*>(QStringLiteral("ctl%1").arg(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
}

inline void DoubleClickCell(QTableWidget& table, int row, int column) {
    const QRect cell = table.visualRect(table.model()->index(row, column));
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, cell.center());
}

}  // namespace quenlor::ui::qt
