#pragma once
// quenlor --help, and the manual page's synopsis and options, from one text.
namespace quenlor::app {

inline constexpr const char* kWindowUsage =
    "Usage: quenlor [--home-folder] [--demo] [--verbose]\n"
    "The operator's window: scan for Android set-top boxes, burn serials and MACs over adb.\n"
    "\n"
    "  --home-folder  work in ~/Quenlor (made on first start), as the menu entry does\n"
    "  --demo         start over three simulated boxes in a temporary folder\n"
    "  --verbose      print the probes' diagnostic lines on standard output\n"
    "  --help         print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "config.ini and the ledger quenlor-ledger.db are kept in the working folder.\n"
    "The command-line tool is quenlor-cli.\n";

}  // namespace quenlor::app
