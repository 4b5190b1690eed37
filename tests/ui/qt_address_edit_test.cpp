// The address fields typed into as an operator does: select all, type the address with its
// dots. A dot right after the automatic move past three digits is swallowed there; a number
// over 255 is refused as it is typed; the whole address is one Tab stop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/qt/ip_address_edit.h"

namespace quenlor::ui::qt {
namespace {

TEST(AddressEdit, TypedAddressesComeOutAsTyped) {
    const struct {
        const char* Typed;
        AddressNumbers Expected;
    } cases[] = {
        {"127.0.70.100", {127, 0, 70, 100}},
        {"10.1.2.3", {10, 1, 2, 3}},
        {"192.168.100.200", {192, 168, 100, 200}},
        {"255.255.255.255", {255, 255, 255, 255}},
        {"1..2.3.4", {1, 2, 3, 4}},        // a second dot in an empty number does nothing
        {"300.1.2.3", {30, 1, 2, 3}},      // the 0 that would make 300 is refused
        {"127.999.1.1", {127, 99, 1, 1}},  // so is the third 9
        {"127.0.0.1.5", {127, 0, 0, 15}},  // no fifth number: the dot there is dropped
        {"1a2.0.0.1", {12, 0, 0, 1}},      // letters are no digits
    };
    for (const auto& c : cases) {
        QWidget holder;
        auto* layout = new QVBoxLayout(&holder);
        auto* edit = new IpAddressEdit(&holder);
        layout->addWidget(edit);
        holder.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
        edit->SetNumbers({192, 168, 0, 1});  // what the field held before
        edit->Part(0)->setFocus();
        QTest::keyClick(edit->Part(0), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString());
        for (const char ch : std::string(c.Typed)) {
            QTest::keyClicks(QApplication::focusWidget(), QString(QChar(ch)));
        }
        EXPECT_EQ(edit->Numbers(), c.Expected) << c.Typed;
    }
}

TEST(AddressEdit, TheAddressIsOneTabStop) {
    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    auto* before = new QLineEdit(&holder);
    auto* edit = new IpAddressEdit(&holder);
    auto* after = new QLineEdit(&holder);
    layout->addWidget(before);
    layout->addWidget(edit);
    layout->addWidget(after);
    holder.show();
    holder.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&holder));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), edit->Part(0));
    QTest::keyClicks(edit->Part(0), QStringLiteral("10.1"));
    EXPECT_EQ(QApplication::focusWidget(), edit->Part(1));
    QTest::keyClick(edit->Part(1), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
}

}  // namespace
}  // namespace quenlor::ui::qt
