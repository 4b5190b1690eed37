// The window's start: the main dialog run modally; with --demo, over simulated boxes; with
// --home-folder (the desktop menu) in ~/Quenlor.
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "demo_session.h"
#include "home_folder.h"
#include "link/descriptors.h"
#include "link/probes.h"
#include "quenlor_version.h"
#include "text/standard_output.h"
#include "text/terminal_text.h"
#include "ui/qt/chinese_translations.h"
#include "ui/qt/quenlor_window.h"
#include "ui/quenlor_dlg.h"
#include "window_usage.h"

namespace {

int signalPipe[2] = {-1, -1};

void OnTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

// For scripts/screenshot: "--show scan" scans the demo's boxes once the window is up; "--show
// burn" then picks the first box and the first serial of the list and burns it.
void ShowDemoSteps(quenlor::ui::qt::QuenlorWindow& window) {
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--show"));
    if (at < 0 || at + 1 >= args.size()) {
        return;
    }
    const bool burn = args[at + 1] == QStringLiteral("burn");
    auto& dlg = window.Controller();
    QTimer::singleShot(300, &window, [&window, &dlg, burn] {
        dlg.OnScan();
        auto* poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, &window, [poll, &dlg, burn] {
            if (dlg.ScanRunning()) {
                return;
            }
            poll->stop();
            poll->deleteLater();
            if (burn) {
                dlg.OnResultPicked(0);
                dlg.OnSerialPicked(0);
                dlg.OnWriteSerial();
            }
        });
        poll->start(100);
    });
}

// The window's own options, and Qt's (its command line reads them); the second list takes a
// value, as the next argument or after '='.
constexpr std::string_view kOptions[] = {"--home-folder", "--demo",  "--verbose", "-reverse",
                                         "-widgetcount",  "-nograb", "-dograb",   "-sync"};
constexpr std::string_view kValueOptions[] = {
    "--show",           "-platform",    "-platformpluginpath",
    "-platformtheme",   "-plugin",      "-qmljsdebugger",
    "-qwindowgeometry", "-qwindowicon", "-qwindowtitle",
    "-session",         "-display",     "-geometry",
    "-style",           "-stylesheet"};

// The first argument that is none of the above, or empty.
std::string_view UnknownArgument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const std::string_view name = arg.substr(0, arg.find('='));
        bool known = false;
        for (const std::string_view option : kOptions) {
            known = known || arg == option;
        }
        for (const std::string_view option : kValueOptions) {
            if (name == option) {
                known = true;
                i += name == arg ? 1 : 0;
            }
        }
        if (!known) {
            return arg;
        }
    }
    return {};
}

// Answered before Qt starts: no window, no display needed, no file read or written.
std::optional<int> AnswerWithoutWindow(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(quenlor::app::kWindowUsage, stdout);
            return quenlor::FinishStandardOutput("quenlor", 0);
        }
        if (arg == "--version") {
            std::printf("quenlor %s\n", quenlor::kVersion);
            return quenlor::FinishStandardOutput("quenlor", 0);
        }
    }
    // A mistyped option would otherwise open the window and write config.ini and a ledger.
    if (const std::string_view unknown = UnknownArgument(argc, argv); !unknown.empty()) {
        std::fprintf(stderr, "quenlor: unknown option: %s (quenlor --help)\n",
                     quenlor::EscapeForTerminal(std::string(unknown)).c_str());
        return 2;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> answered = AnswerWithoutWindow(argc, argv)) {
        return *answered;
    }
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        verbose = verbose || std::string_view(argv[i]) == "--verbose";
    }
    // The probes' lines are for whoever debugs a bench, not for the operator's terminal.
    if (!verbose) {
        quenlor::SetDiagnosticSink({});
    }
    quenlor::RaiseDescriptorLimit();
    QApplication app(argc, argv);
    quenlor::ui::qt::InstallChineseTranslations(app);
    const QStringList arguments = QCoreApplication::arguments();
    const bool demo = arguments.contains(QStringLiteral("--demo"));
    // Before anything reads config.ini. A folder that cannot be made is reported rather than
    // silently trading it for the home folder's root.
    if (arguments.contains(QString::fromLatin1(quenlor::app::kHomeFolderOption))) {
        const QString error = quenlor::app::EnterHomeFolder(QDir::homePath());
        if (!error.isEmpty()) {
            QMessageBox::critical(nullptr, QStringLiteral("Quenlor"), error);
            return 1;
        }
    }

    std::unique_ptr<quenlor::app::DemoSession> session;
    if (demo) {
        QString error;
        session = quenlor::app::DemoSession::Start(QCoreApplication::applicationDirPath(), error);
        if (!session) {
            QMessageBox::critical(nullptr, QStringLiteral("Quenlor"), error);
            return 1;
        }
        // config.ini is read and written in the working folder.
        QDir::setCurrent(session->Folder());
    }

    quenlor::ui::qt::QuenlorWindow window(quenlor::ui::MakeSystemServices("config.ini"));
    if (session) {
        window.Controller().OnSerialListChosen(session->SerialListPath().toStdString());
        ShowDemoSteps(window);
    }
    // SIGTERM and SIGINT close the window as its close box does, so the demo's boxes and
    // adb server are stopped on the way out.
    std::unique_ptr<QSocketNotifier> terminate;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        terminate = std::make_unique<QSocketNotifier>(signalPipe[1], QSocketNotifier::Read);
        QObject::connect(terminate.get(), &QSocketNotifier::activated, &window, [&window] {
            char byte = 0;
            [[maybe_unused]] const auto got = ::read(signalPipe[1], &byte, 1);
            window.reject();
        });
        std::signal(SIGTERM, OnTerminate);
        std::signal(SIGINT, OnTerminate);
    }
    window.exec();
    return 0;
}
