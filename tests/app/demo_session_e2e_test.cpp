// The demo's boxes accept the demo's own adb server, whose key they list, and no other.
#include "demo_session.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>

#include "test_adb_server.h"

namespace quenlor::app {
namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : value;
}

TEST(DemoSession, BoxesAnswerTheDemosAdbServerAndRefuseOtherKeys) {
    int argc = 1;
    char name[] = "app_demo_e2e_test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    QString error;
    auto session = DemoSession::Start(QStringLiteral(QUENLOR_BIN_DIR), error);
    ASSERT_NE(session, nullptr) << error.toStdString();
    const std::string demoPort = Variable("ANDROID_ADB_SERVER_PORT");
    const std::string demoKey = Variable("ADB_VENDOR_KEYS");
    ASSERT_FALSE(demoPort.empty() || demoKey.empty());

    // The adb the window runs first starts the demo's server, with the demo's key.
    EXPECT_NE(test::RunProcess({"adb", "connect", "127.0.0.101:5555"}).Output.find("connected to"),
              std::string::npos);
    EXPECT_EQ(
        test::RunProcess({"adb", "-s", "127.0.0.101:5555", "shell", "getprop ro.product.model"})
            .Output,
        "EC6108V9\r\n");

    unsetenv("ADB_VENDOR_KEYS");
    {
        test::TestAdbServer stranger;
        ASSERT_TRUE(stranger.Started());
        stranger.Adb({"connect", "127.0.0.102:5888"});
        EXPECT_TRUE(stranger.AwaitState("127.0.0.102:5888", "unauthorized"));
    }
    // The session ends the demo's server as it found it.
    setenv("ANDROID_ADB_SERVER_PORT", demoPort.c_str(), 1);
    setenv("ADB_VENDOR_KEYS", demoKey.c_str(), 1);
    session.reset();
    EXPECT_EQ(Variable("ADB_VENDOR_KEYS"), "");
}

}  // namespace
}  // namespace quenlor::app
