// A barcode scanner at the Qt window: its keys come at scanner speed and end in Return, into
// whatever has the focus, while a burn runs and while the real modal success box is open. No
// label is lost, and each box gets the serial scanned for it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include "qt_window_fixture.h"
#include "ui/qt/ip_address_edit.h"
#include "ui/qt/scan_guard.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui::qt {
namespace {

const QString kLabel1 = QStringLiteral("11111111111111111111111111111111");
const QString kLabel2 = QStringLiteral("2222222222222222AAAAAAAAAAAAAAAA");
const QString kLabel3 = QStringLiteral("33333333333333333333333333333333");

struct Scanner : WindowFixture {
    std::vector<QString> boxes;  // the texts of the modal boxes, as they opened
    // Runs inside each modal box's own event loop, once per box.
    std::function<void(QMessageBox&)> onBox;
    QTimer watcher;

    void OpenWithThreeBoxes() {
        Open();
        // The real modal boxes: what a scanner's keys do to them is the point.
        window->SetMessageHandler({});
        Find<IpAddressEdit>(*window, kIdStartAddress)->SetNumbers({127, 0, 91, 1});
        Find<IpAddressEdit>(*window, kIdEndAddress)->SetNumbers({127, 0, 91, 3});
        for (const char* address : {"127.0.91.1", "127.0.91.2", "127.0.91.3"}) {
            scans->Found[address] = {true, address, "5555", "EC6108V9", "B1", "M1"};
        }
        Click(kIdScanButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Controller().ScanRunning(); }, 10000));
        ASSERT_EQ(Find<QTableWidget>(*window, kIdResultList)->rowCount(), 3);
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || box->property("seen").toBool()) {
                return;
            }
            box->setProperty("seen", true);
            boxes.push_back(box->text());
            if (onBox) {
                onBox(*box);
            }
        });
        watcher.start();
    }
    // Where the keyboard is while the box is open: its focused button. The offscreen platform
    // may not move the focus into the box; its button then stands in.
    static QWidget* KeysOf(QMessageBox& box) {
        return box.focusWidget() != nullptr ? box.focusWidget() : box.buttons().value(0);
    }
    // A label and its Return as a scanner types them: as fast as the events go, into the
    // focused widget of the active window (the box's button while a box is open).
    static void Scan(const QString& label) {
        QWidget* target = QApplication::focusWidget();
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            target = KeysOf(*box);
        }
        ASSERT_NE(target, nullptr);
        QTest::keyClicks(target, label);
        QTest::keyClick(target, Qt::Key_Return);
    }
    // The operator reads the box, then presses Return.
    static void Answer(QMessageBox& box) {
        QTest::qWait(static_cast<int>(kScannerGapMs * 3));
        QTest::keyClick(KeysOf(box), Qt::Key_Return);
    }
    QString Field() { return Find<QLineEdit>(*window, kIdSerialField)->text(); }
    void WaitForBoxes(std::size_t count) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.size() == count; }, 10000));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 10000));
    }
};

TEST_F(Scanner, LabelsScannedDuringABurnOrIntoTheSuccessBoxAreKeptForTheNextBox) {
    OpenWithThreeBoxes();
    onBox = Answer;
    DoubleClickRow(kIdResultList, 0);
    EXPECT_EQ(QApplication::focusWidget(), Find<QWidget>(*window, kIdSerialField));

    // The first label burns; the second is scanned while that burn runs.
    burns->HoldNext();
    Scan(kLabel1);
    ASSERT_TRUE(window->Controller().WriteRunning());
    Scan(kLabel2);
    EXPECT_EQ(Field(), kLabel2);
    burns->Release();
    WaitForBoxes(1);
    EXPECT_EQ(boxes[0], QStringLiteral("烧写成功!"));
    EXPECT_EQ(Field(), kLabel2);

    // The next box picked gets it; the third label arrives just as that burn's success box
    // opens, and its Return does not close the box.
    DoubleClickRow(kIdResultList, 1);
    EXPECT_EQ(Field(), kLabel2);
    bool openAfterBurst = false;
    onBox = [&](QMessageBox& box) {
        Scan(kLabel3);
        openAfterBurst = box.isVisible() && QApplication::activeModalWidget() == &box;
        EXPECT_EQ(Field(), kLabel3);
        Answer(box);
    };
    QTest::keyClick(Find<QWidget>(*window, kIdSerialField), Qt::Key_Return);
    WaitForBoxes(2);
    EXPECT_TRUE(openAfterBurst) << "the scanner's Return closed the success box";
    EXPECT_EQ(boxes[1], QStringLiteral("烧写成功!"));
    EXPECT_EQ(Field(), kLabel3);

    onBox = Answer;
    DoubleClickRow(kIdResultList, 2);
    QTest::keyClick(Find<QWidget>(*window, kIdSerialField), Qt::Key_Return);
    WaitForBoxes(3);
    const auto requests = burns->Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].SerialText, kLabel1.toStdString());
    EXPECT_EQ(requests[0].Address, "127.0.91.1");
    EXPECT_EQ(requests[1].SerialText, kLabel2.toStdString());
    EXPECT_EQ(requests[1].Address, "127.0.91.2");
    EXPECT_EQ(requests[2].SerialText, kLabel3.toStdString());
    EXPECT_EQ(requests[2].Address, "127.0.91.3");
}

// A label scanned again, or another label scanned behind a waiting one, leaves the field with
// the last label alone, never the two run together, during a burn and into the success box.
TEST_F(Scanner, ALabelScannedBehindAWaitingOneLeavesOnlyTheLastInTheField) {
    OpenWithThreeBoxes();
    onBox = Answer;
    DoubleClickRow(kIdResultList, 0);
    burns->HoldNext();
    Scan(kLabel1);
    ASSERT_TRUE(window->Controller().WriteRunning());
    Scan(kLabel2);
    Scan(kLabel2);
    EXPECT_EQ(Field(), kLabel2);
    Scan(kLabel3);
    EXPECT_EQ(Field(), kLabel3);
    burns->Release();
    WaitForBoxes(1);
    EXPECT_EQ(Field(), kLabel3);

    DoubleClickRow(kIdResultList, 1);
    onBox = [&](QMessageBox& box) {
        Scan(kLabel1);
        Scan(kLabel2);
        EXPECT_EQ(Field(), kLabel2);
        Answer(box);
    };
    QTest::keyClick(Find<QWidget>(*window, kIdSerialField), Qt::Key_Return);
    WaitForBoxes(2);
    EXPECT_EQ(Field(), kLabel2);

    onBox = Answer;
    DoubleClickRow(kIdResultList, 2);
    QTest::keyClick(Find<QWidget>(*window, kIdSerialField), Qt::Key_Return);
    WaitForBoxes(3);
    const auto requests = burns->Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].SerialText, kLabel1.toStdString());
    EXPECT_EQ(requests[1].SerialText, kLabel3.toStdString());
    EXPECT_EQ(requests[1].Address, "127.0.91.2");
    EXPECT_EQ(requests[2].SerialText, kLabel2.toStdString());
    EXPECT_EQ(requests[2].Address, "127.0.91.3");
}

}  // namespace
}  // namespace quenlor::ui::qt
