#pragma once
// The files a ledger's location keeps on this computer. While a process has the SQLite ledger
// open, nothing but SQLite may open these files in it: closing any descriptor of a file drops
// every POSIX lock the process holds on it, and another program would then take the ledger for
// unused and remove its write-ahead log while this one still writes into it. A serial list to
// read, a file to export to, and what a file box lists are checked against them first.
#include <string>
#include <vector>

namespace quenlor::ledger {

// The database and the files SQLite keeps beside it (-wal, -shm, -journal), or the journal on
// Windows; none for a server's location.
std::vector<std::string> LedgerFiles(const std::string& location);

// Those and the spool (its records wait there; an export over it would lose them): what a
// program that has the ledger open must not read as a list nor write over.
std::vector<std::string> OwnFiles(const std::string& location, const std::string& spoolPath);

// Whether `path` names one of them: the same file found by another name (a link, a relative
// path) counts. Looks at names and file metadata only, never opens a file.
bool IsLedgerFile(const std::string& path, const std::string& location);
// The same against any list of files (the ledger's and its spool, say).
bool IsAnyOf(const std::string& path, const std::vector<std::string>& files);

// "这是烧写记录的文件, 不能作为串号列表或导出文件: PATH".
std::string LedgerFileRefusal(const std::string& path);

}  // namespace quenlor::ledger
