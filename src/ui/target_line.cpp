#include "ui/target_line.h"

#include "burn/model_table.h"
#include "burn/serial_rules.h"

namespace quenlor::ui {

bool SerialReady(std::string_view serial) {
    return serial.size() == kSerialLength && IsHexSerial(serial);
}

std::string SerialCounterText(std::string_view serial) {
    return std::to_string(serial.size()) + "/" + std::to_string(kSerialLength);
}

std::string FormatTargetLine(const std::string& address, int modelIndex, std::string_view serial) {
    std::string line = "目标：" + (address.empty() ? std::string("未选机顶盒") : address) + " · ";
    if (modelIndex >= 0 && modelIndex < kModelCount) {
        line += ModelTable[static_cast<std::size_t>(modelIndex)].Name;
    } else {
        line += "未选型号";
    }
    line += " · ";
    if (SerialReady(serial)) {
        // Head and tail tell two serials of one batch apart; the MAC is what the box shows.
        line += "串号 " + std::string(serial.substr(0, 4)) + "…" +
                std::string(serial.substr(kSerialLength - 4)) + " → MAC " + SerialToMac(serial);
    } else {
        line += "串号未就绪（" + SerialCounterText(serial) + "）";
    }
    return line;
}

}  // namespace quenlor::ui
