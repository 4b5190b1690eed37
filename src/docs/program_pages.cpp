#include "program_pages.h"

#include <sstream>

#include "app/window_usage.h"
#include "box_options.h"
#include "roff.h"

namespace quenlor::docs {
namespace {

std::string Header(const std::string& name, const std::string& version, const std::string& date,
                   const std::string& summary) {
    std::string upper;
    for (const char c : name) {
        upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return ".TH " + RoffText(upper) + " 1 \"" + date + "\" \"quenlor " + RoffText(version) +
           "\" \"User Commands\"\n.SH NAME\n" + RoffText(name) + " \\- " + RoffText(summary) + "\n";
}

// "  --demo         start ..." lines of a usage text: the option and its text.
std::string OptionParagraphs(const std::string& usage) {
    std::istringstream lines(usage);
    std::string line;
    std::string out;
    while (std::getline(lines, line)) {
        if (!line.starts_with("  --")) {
            continue;
        }
        const auto gap = line.find("  ", 2);
        out += ".TP\n" + RoffOption(line.substr(2, gap - 2), "") + "\n" +
               RoffText(line.substr(line.find_first_not_of(' ', gap))) + "\n";
    }
    return out;
}

constexpr const char* kWindowBody = R"(.SH DESCRIPTION
\fBquenlor\fR is the operator's window: the upper group scans a single address, a range or
the switch pattern and lists the boxes that answer with their equipment name, build ID and
model; the lower group burns the serial in the serial field, and the MAC taken from it, into
the box at the given address with the recipe of the selected model, reads it back, and
optionally restarts the box. A serial list loaded from a text file feeds the ledger's pool;
the batch burn burns every recognised box of a scan with the pool's next serials.
Every exchange with a box goes through \fBadb\fR(1).
.PP
\fB\-\-help\fR and \fB\-\-version\fR answer without opening a window or touching a file.
)";

constexpr const char* kWindowTail = R"(.SH "EXIT STATUS"
.TP 5
0
the window was closed, or \-\-help or \-\-version answered
.TP 5
1
the home folder or the demo could not be set up, or standard output could not be written
.TP 5
2
an unknown option (one line on standard error; nothing is opened or written)
.SH FILES
.TP
.I config.ini
The settings, in the working folder (\fI~/Quenlor\fR with \fB\-\-home\-folder\fR); written
when the operator acts, never at exit. \fIconfig.ini.lock\fR beside it is held while it
is written.
.TP
.I quenlor\-ledger.db
The burn ledger and serial pool beside config.ini, unless config.ini's \fBLedger\fR names
another file or a \fBpostgresql://\fR server.
.SH ENVIRONMENT
.TP
.B ANDROID_ADB_SERVER_PORT
The port of the adb server used for every box.
.TP
.BR PGPASSFILE ", " PGSERVICE
Where a PostgreSQL ledger's password belongs (see \fBquenlor\-cli\fR(1)), rather than in
config.ini's \fBLedger\fR.
.SH EXAMPLES
.nf
quenlor \-\-home\-folder
quenlor \-\-demo
.fi
.SH "SEE ALSO"
\fBquenlor\-cli\fR(1), \fBquenlor\-boxsim\fR(1), \fBadb\fR(1)
)";

constexpr const char* kBoxsimTail = R"(.SH "EXIT STATUS"
.TP 5
0
stopped by SIGTERM or SIGINT, or \-\-help or \-\-version answered
.TP 5
1
a box could not be set up (its address, folder, user or mksh)
.TP 5
2
a bad argument
.SH FILES
Each box keeps its state under its \fB\-\-dir\fR folder: its partitions, key stores, tools'
values, properties and every shell command it received, one file each.
.SH ENVIRONMENT
None is read; each box's shell runs \fBmksh\fR with an environment of its own.
.SH EXAMPLES
.nf
quenlor\-boxsim \-\-box 127.0.0.2:5555 \-\-dir /tmp/box2 \-\-equipment M301H_U_HN \e
    \-\-box 127.0.0.3:5888,30016 \-\-dir /tmp/box3 \-\-model HG680V \-\-stb\-port
adb connect 127.0.0.2:5555
.fi
.SH "SEE ALSO"
\fBadb\fR(1), \fBquenlor\-cli\fR(1), \fBquenlor\fR(1)
)";

}  // namespace

std::string WindowManPage(const std::string& version, const std::string& date) {
    return Header("quenlor", version, date, "burn serials and MACs into Android set-top boxes") +
           ".SH SYNOPSIS\n\\fBquenlor\\fR [\\fB\\-\\-home\\-folder\\fR] [\\fB\\-\\-demo\\fR] "
           "[\\fB\\-\\-verbose\\fR]\n.br\n\\fBquenlor\\fR \\fB\\-\\-help\\fR | "
           "\\fB\\-\\-version\\fR\n" +
           kWindowBody + ".SH OPTIONS\n" + OptionParagraphs(app::kWindowUsage) + kWindowTail;
}

std::string BoxsimManPage(const std::string& version, const std::string& date) {
    std::string options;
    for (const boxsim::OptionHelp& option : boxsim::kOptionHelp) {
        const std::string text = option.Option;
        const auto blank = text.find(' ');
        options += ".TP\n" +
                   RoffOption(text.substr(0, blank),
                              blank == std::string::npos ? "" : text.substr(blank + 1)) +
                   "\n" + RoffText(option.Text) + "\n";
    }
    const std::string usage = boxsim::kUsage;
    const std::string description = usage.substr(usage.find("\nPlays") + 1);
    return Header("quenlor-boxsim", version, date,
                  "simulated Android set-top boxes for rehearsals") +
           ".SH SYNOPSIS\n\\fBquenlor\\-boxsim\\fR \\fB\\-\\-box\\fR \\fIADDRESS:PORT\\fR "
           "\\fB\\-\\-dir\\fR \\fIFOLDER\\fR [\\fIBOX OPTIONS\\fR] [\\fB\\-\\-box\\fR ...]...\n"
           ".SH DESCRIPTION\n" +
           RoffText(description) +
           ".PP\nIt plays the device side of ADB over TCP (the shell service, with key "
           "authentication under \\fB\\-\\-adb\\-keys\\fR) so that \\fBquenlor\\fR(1) and "
           "\\fBquenlor\\-cli\\fR(1) can be rehearsed and tested without hardware.\n"
           ".SH OPTIONS\nEvery option after a \\fB\\-\\-box\\fR belongs to that box.\n" +
           options + kBoxsimTail;
}

}  // namespace quenlor::docs
