// What reaches messages and spreadsheets: a PostgreSQL password in none of libpq's forms, and
// no cell that a spreadsheet would run as a formula, while the journal keeps its bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/batch_report.h"
#include "discovery/scan_report.h"
#include "ledger/ledger_text.h"
#include "ledger/location_secret.h"
#include "ledger/location_tls.h"
#include "sample_record.h"

namespace quenlor::ledger {
namespace {

TEST(LocationSecret, EveryFormOfPasswordIsMasked) {
    const struct {
        std::string Text;
        std::string Masked;
    } cases[] = {
        {"postgresql://bench:s3cret@db.local:5432/quenlor",
         "postgresql://bench:***@db.local:5432/quenlor"},
        {"ledger postgres://bench:p%40ss@db/q: connection refused",
         "ledger postgres://bench:***@db/q: connection refused"},
        // a raw "@" in the password: everything up to the host's "@" is the secret
        {"POSTGRESQL://bench:p@ss@db/q", "POSTGRESQL://bench:***@db/q"},
        {"postgresql://bench@db/q?sslmode=require&password=s3cret&connect_timeout=5",
         "postgresql://bench@db/q?sslmode=require&password=***&connect_timeout=5"},
        {"postgresql:///q?password=s3cret", "postgresql:///q?password=***"},
        {"host=db user=bench password=s3cret dbname=q", "host=db user=bench password=*** dbname=q"},
        {"host=db PASSWORD = 's3 \\' cret' dbname=q", "host=db PASSWORD = *** dbname=q"},
        {"two: postgresql://a:x@h1/q and postgresql://b:y@h2/q",
         "two: postgresql://a:***@h1/q and postgresql://b:***@h2/q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(MaskPasswords(c.Text), c.Masked);
        EXPECT_TRUE(CarriesPassword(c.Text));
        EXPECT_FALSE(CarriesPassword(c.Masked));
    }
    for (const std::string plain :
         {"postgresql://bench@db.local:5432/quenlor", "postgresql://db.local:5432/quenlor?x=1",
          "quenlor-ledger.db", "/srv/bench/pass:word@/ledger.db", "passwordless=1"}) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(MaskPasswords(plain), plain);
        EXPECT_FALSE(CarriesPassword(plain));
    }
}

// A server on another computer is checked only with verify-full or verify-ca, in either of
// libpq's forms; a socket or the loopback host has nobody on the way.
TEST(LocationTls, OnlyAVerifiedOrLocalServerPassesWithoutAWord) {
    const struct {
        std::string Location;
        ServerTls Tls;
    } cases[] = {
        {"quenlor-ledger.db", ServerTls::NotAServer},
        {"postgresql://bench02@db.factory/quenlor", ServerTls::Unverified},
        {"postgresql://bench02@db.factory/quenlor?sslmode=require", ServerTls::Unverified},
        {"postgresql://bench02:pw@db.factory:5432/quenlor?sslmode=verify-full",
         ServerTls::Verified},
        {"postgresql://[2001:db8::1]/quenlor?sslmode=verify-ca", ServerTls::Verified},
        {"postgresql://[::1]/quenlor", ServerTls::Local},
        {"postgresql://localhost/quenlor", ServerTls::Local},
        {"postgresql:///quenlor?host=/run/postgresql", ServerTls::Local},
        {"postgresql://127.0.0.1/q?host=db.factory", ServerTls::Unverified},
        {"host=db.factory dbname=quenlor sslmode=prefer", ServerTls::Unverified},
        {"host=db.factory dbname=quenlor sslmode = 'verify-full'", ServerTls::Verified},
        {"host=127.0.0.1 dbname=quenlor", ServerTls::Local},
        {"hostaddr=192.0.2.7 dbname=quenlor", ServerTls::Unverified},
        {"service=quenlor", ServerTls::Service},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Location);
        EXPECT_EQ(TlsOf(c.Location), c.Tls);
    }
}

TEST(SpreadsheetCsv, FormulaCellsAreTextInExportsAndBytesStayInTheJournal) {
    for (const std::string risky : {"=1+1", "+1", "-2+3", "@SUM(A1)", "\tx", "\rx"}) {
        SCOPED_TRACE(risky);
        EXPECT_EQ(quenlor::SpreadsheetText(risky), "'" + risky);
    }
    EXPECT_EQ(quenlor::SpreadsheetText("EC6108V9"), "EC6108V9");
    EXPECT_EQ(quenlor::SpreadsheetText("a=1"), "a=1");
    // For people's CSVs: what a spreadsheet would make a number or a time stays text.
    const struct {
        std::string Value, Written;
    } identifiers[] = {
        {"12345678901234567890123456789012", "=\"12345678901234567890123456789012\""},
        {"0000000000000000000000000000E012", "=\"0000000000000000000000000000E012\""},
        {"45:67:89:ab:cd:ef", "=\"45:67:89:ab:cd:ef\""},
        {"127.0.90.21", "=\"127.0.90.21\""},
        {"5555", "5555"},             // a port stays a number
        {"decade", "decade"},         // no digit: no spreadsheet makes it a number
        {"EC6108V9", "EC6108V9"},     // not an identifier of that shape
        {"=\"1\"&A1", "'=\"1\"&A1"},  // a formula is guarded, never wrapped
    };
    for (const auto& c : identifiers) {
        EXPECT_EQ(quenlor::SpreadsheetIdentifierText(c.Value), c.Written) << c.Value;
    }

    LedgerRecord record =
        SampleRecord("0123456789ABCDEF0123456789ABCDEF", "succeeded", "2026-12-15T10:00:00Z");
    record.Bench = "=HYPERLINK(\"http://x\",\"y\")";
    const std::string exported = FormatRecordsSpreadsheetCsv({record});
    EXPECT_NE(exported.find(",\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\","), std::string::npos)
        << exported;
    // The journal is read back by the program: it keeps the bench as it was.
    EXPECT_NE(FormatRecordsCsv({record}).find(",\"=HYPERLINK("), std::string::npos);
    EXPECT_EQ(ParseRecordsCsv(FormatRecordsCsv({record})), std::vector<LedgerRecord>{record});

    DeviceRecord box;
    box.Found = true;
    box.Address = "127.0.182.9";
    box.Port = "5555";
    box.Equipment = "@cmd|' /C calc'!A0";
    box.Model = "-1";
    const std::string scan = FormatRowsCsv({{1, box}});
    EXPECT_NE(scan.find(",'@cmd|' /C calc'!A0,"), std::string::npos) << scan;
    EXPECT_TRUE(scan.ends_with(",'-1,\n")) << scan;  // the box id, empty, last

    batch::BoxResult burnt;
    burnt.Box = box;
    burnt.Detail = "+cmd";
    const std::string batchCsv = batch::FormatBatchCsv({burnt});
    EXPECT_TRUE(batchCsv.ends_with(",'+cmd\n")) << batchCsv;
    // And the port is a number in the batch's JSON as in the scan's.
    EXPECT_NE(batch::FormatBatchJson({burnt}).find("\"port\": 5555,"), std::string::npos);
    EXPECT_NE(FormatRowsJson({{1, box}}).find("\"port\": 5555,"), std::string::npos);
}

}  // namespace
}  // namespace quenlor::ledger
