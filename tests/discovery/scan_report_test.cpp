/*
 * Pins the exact text of scan results as CSV, JSON, an aligned table and named lines for a single
 * record. The three list formats are given the same sample rows, so their different treatment of
 * missing ports, quotes, line breaks and control characters can be compared. Smaller inputs then
 * cover empty lists, broken UTF-8 and display width.
 */
#include "discovery/scan_report.h"

#include <gtest/gtest.h>

#include <optional>

namespace quenlor {
namespace {

// The braces fill DeviceRecord by position, so the order of its fields matters here: found,
// address, port, equipment, build id, model, box id.
DeviceRecord Box(const std::string& address, const std::string& port, const std::string& model,
                 const std::string& boxId = "") {
    return {true, address, port, "EQ", "ID", model, boxId};
}

constexpr const char* kReportCid = "15010038474e443352016b2f1a3f6d00";

// The rows cover a complete box, a host found without a port or properties, and a model holding
// wide characters, a comma, quotes, a line break and a control character.
const std::vector<ScanRow> kRows = {
    {1, Box("127.0.70.2", "5555", "MAG322", kReportCid)},
    {2, {true, "127.0.70.5", "", "", "", ""}},
    {3, Box("127.0.70.9", "30016", "机顶盒, \"Pro\"\r\nX\x01")},
};

// Escaping comes first, so the model's line break becomes visible text and the row stays on one
// line. The comma and quotes still force quoting, with inner quotes doubled.
TEST(ScanReport, CsvEscapesControlsThenQuotesFieldsThatNeedIt) {
    EXPECT_EQ(FormatRowsCsv(kRows),
              "\xEF\xBB\xBF"
              "序号,IP地址,端口号,Equipment,BuildID,Model,box_id\n"
              "1,127.0.70.2,5555,EQ,ID,MAG322,15010038474e443352016b2f1a3f6d00\n"
              "2,127.0.70.5,,,,,\n"
              "3,127.0.70.9,30016,EQ,ID,\"机顶盒, \"\"Pro\"\"\\r\\nX\\x01\",\n");
    // A box's screen clear, window title, bell and backspace never reach the terminal raw.
    EXPECT_EQ(FormatRowsCsv({{1, Box("a", "b", "\x1b[2J\x1b]0;t\x07\b\xc2\x9b\xe2\x80\xae")}}),
              "\xEF\xBB\xBF"
              "序号,IP地址,端口号,Equipment,BuildID,Model,box_id\n"
              "1,a,b,EQ,ID,\\x1b[2J\\x1b]0;t\\x07\\x08\\u009b\\u202e,\n");
    EXPECT_EQ(FormatRowsCsv({}),
              "\xEF\xBB\xBF"
              "序号,IP地址,端口号,Equipment,BuildID,Model,box_id\n");
}

// A port is written as a number, and as null when its text is empty; other empty fields stay empty
// strings.
TEST(ScanReport, JsonEscapesControlsAndKeepsUtf8Valid) {
    EXPECT_EQ(FormatRowsJson(kRows),
              "[\n"
              "  {\"row\": 1, \"address\": \"127.0.70.2\", \"port\": 5555, \"equipment\": "
              "\"EQ\", \"buildId\": \"ID\", \"model\": \"MAG322\", \"box_id\": "
              "\"15010038474e443352016b2f1a3f6d00\"},\n"
              "  {\"row\": 2, \"address\": \"127.0.70.5\", \"port\": null, \"equipment\": \"\", "
              "\"buildId\": \"\", \"model\": \"\", \"box_id\": \"\"},\n"
              "  {\"row\": 3, \"address\": \"127.0.70.9\", \"port\": 30016, \"equipment\": "
              "\"EQ\", \"buildId\": \"ID\", \"model\": \"机顶盒, \\\"Pro\\\"\\r\\nX\\u0001\", "
              "\"box_id\": \"\"}\n"
              "]\n");
    EXPECT_EQ(FormatRowsJson({}), "[]\n");
    EXPECT_NE(FormatRowsJson({{1, Box("a", "b", "back\\slash\t\x1f\x7f")}})
                  .find("\"model\": \"back\\\\slash\\t\\u001f\\u007f\","),
              std::string::npos);
    // Neither byte is valid here: 0xff never occurs in UTF-8, and 0xc2 lacks its second byte. Each
    // becomes its own U+FFFD, written as ef bf bd.
    EXPECT_NE(FormatRowsJson({{1, Box("a", "b", "M\xff\xc2")}})
                  .find("\"model\": \"M\xef\xbf\xbd\xef\xbf\xbd\","),
              std::string::npos);
}

// A column is as wide as its widest cell plus two spaces. The escaped model takes 22 columns, so
// box_id starts 24 after Model. Row 2 ends at its address, without padding for the empty cells.
TEST(ScanReport, TableLinesUpWideTitlesAndEscapesLineBreaks) {
    EXPECT_EQ(FormatRowsTable(kRows),
              "序号  IP地址      端口号  Equipment  BuildID  Model                   box_id\n"
              "1     127.0.70.2  5555    EQ         ID       MAG322                  "
              "15010038474e443352016b2f1a3f6d00\n"
              "2     127.0.70.5\n"
              "3     127.0.70.9  30016   EQ         ID       机顶盒, \"Pro\"\\r\\nX\\x01\n");
}

// The accented text has six bytes but two columns, so seven spaces fill the nine of BuildID. Its
// literal is split because the letter e would otherwise be read as part of the hex escape.
TEST(ScanReport, TableColumnsLineUpByDisplayWidth) {
    // Chinese two columns each, a combining accent none: the Model column starts in the same
    // terminal column on every line.
    const std::vector<ScanRow> rows = {
        {1,
         {true, "a", "1", "机顶盒",
          "e\xcc\x81"
          "e\xcc\x81",
          "M1"}},
        {2, {true, "b", "2", "abcdef", "xy", "M2"}},
    };
    EXPECT_EQ(FormatRowsTable(rows),
              "序号  IP地址  端口号  Equipment  BuildID  Model  box_id\n"
              "1     a       1       机顶盒     e\xcc\x81"
              "e\xcc\x81       M1\n"
              "2     b       2       abcdef     xy       M2\n");
}

// A line break inside a value is escaped, so the record keeps its seven lines.
TEST(ScanReport, RecordAsSevenNamedLines) {
    EXPECT_EQ(FormatRecordLines(Box("10.0.0.1", "5888", "M\r\n", kReportCid)),
              "Found: yes\nAddress: 10.0.0.1\nPort: 5888\nEquipment: EQ\nBuildId: ID\n"
              "Model: M\\r\\n\nBoxId: 15010038474e443352016b2f1a3f6d00\n");
    // Empty values keep their label and the space after the colon, even for a host that was not
    // found.
    EXPECT_EQ(FormatRecordLines({false, "10.0.0.2", "", "", "", ""}),
              "Found: no\nAddress: 10.0.0.2\nPort: \nEquipment: \nBuildId: \nModel: \nBoxId: \n");
}

}  // namespace
}  // namespace quenlor
