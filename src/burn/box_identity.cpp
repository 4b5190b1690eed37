#include "burn/box_identity.h"

#include <iterator>
#include <optional>

#include "burn/burn_texts.h"
#include "burn/model_recognition.h"
#include "burn/read_back.h"
#include "burn/recipes.h"
#include "discovery/box_hardware_id.h"
#include "discovery/device_probe.h"
#include "discovery/property_text.h"
#include "link/adb_connect.h"
#include "link/adb_verdict.h"
#include "link/link_texts.h"

namespace quenlor {
namespace {

// Any valid serial gives the read forms: they depend on its texts' lengths, never their digits.
constexpr const char* kPlanSerial = "0123456789ABCDEF0123456789ABCDEF";

constexpr const char* kNoteAmlKeys = "aml_keys 只保存串号的前 20 个字符";
constexpr const char* kNoteNoMacField = "该型号不单独保存 MAC";

// A field never written holds zeros (or an erased flash's 0xff) and a key nothing.
bool Blank(const std::string& bytes) {
    return bytes.find_first_not_of('\0') == std::string::npos ||
           bytes.find_first_not_of('\xff') == std::string::npos;
}

// What one field shows of the serial or the MAC: (is it the MAC, the text), nothing when
// the field holds neither.
std::optional<std::pair<bool, std::string>> Decode(const ReadBackItem& item,
                                                   const std::string& bytes) {
    using Holds = ReadBackItem::Holds;
    const bool mac = item.Content == Holds::MacText || item.Content == Holds::MacBytes ||
                     item.Content == Holds::MacHex;
    if (Blank(bytes)) {
        return std::pair<bool, std::string>(mac, std::string());
    }
    if (item.Content == Holds::Other) {
        return std::nullopt;
    }
    return std::pair<bool, std::string>(mac, FieldText(item, bytes));
}

std::vector<ReadBackItem> ReadForms(int recipeId) {
    return PlanReadBack(recipeId, kPlanSerial);
}

BoxIdentity Failed(std::string why, bool link, AdbFault fault) {
    BoxIdentity identity;
    identity.Failure = std::move(why);
    identity.LinkFailed = link;
    identity.Fault = fault;
    return identity;
}

}  // namespace

BoxIdentity ReadIdentity(int recipeId, const SendLine& send) {
    const std::vector<ReadBackItem> items = ReadForms(recipeId);
    BoxIdentity identity;
    if (items.empty()) {
        identity.Note = kMsgNoReadForm;
        return identity;
    }
    FieldReader reader(send);
    bool serialSeen = false;
    bool macSeen = false;
    bool noTool = false;
    for (const ReadBackItem& item : items) {
        const FieldRead read = reader.Read(item);
        if (!read.TransportFailure.empty()) {
            return Failed(read.TransportFailure, true, read.Fault);
        }
        if (!read.Refusal.empty()) {
            return Failed(item.Field + ": " + read.Refusal, false, read.Fault);
        }
        if (!read.Bytes) {
            noTool = true;
            identity.Note = read.NoTool;
            identity.NoReadFile = read.NoReadFile;
            continue;
        }
        const auto found = Decode(item, *read.Bytes);
        if (!found) {
            continue;
        }
        (found->first ? macSeen : serialSeen) = true;
        std::string& field = found->first ? identity.Mac : identity.Serial;
        if (field.empty()) {
            field = found->second;
        }
        if (item.Content == ReadBackItem::Holds::SerialHex) {
            identity.Note = kNoteAmlKeys;
        }
    }
    identity.Readable = !noTool;
    if (identity.Readable && serialSeen && !macSeen) {
        identity.Note = kNoteNoMacField;
    }
    return identity;
}

BoxIdentity ReadBoxIdentity(int recipeId, const std::string& address, CommandRunner& runner,
                            Prober& prober) {
    const int port = RecipePort(recipeId);
    if (port == 0) {
        return Failed("没有配方 " + std::to_string(recipeId), false, AdbFault::None);
    }
    // Also a family without a read form connects: its box id is what tells a box burnt before.
    const std::string endpoint = address + ":" + std::to_string(port);
    // A stale connection of this box may be offline; only this box's is dropped.
    if (!runner.Run("adb disconnect " + endpoint).Started) {
        return Failed(kMsgAdbNotStarted, true, AdbFault::NotStarted);
    }
    std::string refusal;
    AdbFault fault = AdbFault::NotStarted;  // kept when adb could not be started
    if (AdbConnect(address, port, runner, prober, &refusal, &fault) !=
        AdbConnectOutcome::Connected) {
        return Failed(kStepConnect + (refusal.empty() ? std::string(kMsgAdbNotStarted) : refusal),
                      true, fault);
    }
    const SendLine send = BoxLineSender(runner, endpoint);
    BoxIdentity identity;
    if (const LineStep ready = send("adb wait-for-device"); !ready.TransportFailure.empty()) {
        identity = Failed(kStepConnect + ready.TransportFailure, true, ready.Fault);
    } else if (BoxIdReading id = ReadBoxId(endpoint, send); !id.Failure.empty()) {
        identity = Failed(kStepReadBoxId + id.Failure, true, id.Fault);
    } else {
        identity = ReadIdentity(recipeId, send);
        identity.BoxId = std::move(id.BoxId);
        // A box that dropped the link while answering gives its last read no error of adb's.
        const LineStep state = send("adb get-state");
        const std::string answer =
            state.TransportFailure.empty() ? LastLine(state.Output) : state.TransportFailure;
        if (identity.Failure.empty() && answer != "device") {
            identity = Failed(answer.empty() ? std::string(kMsgAdbSilent) : answer, true,
                              state.TransportFailure.empty() ? FaultOf(answer) : state.Fault);
        }
    }
    runner.Run("adb disconnect " + endpoint);
    return identity;
}

ModelReading ReadBoxModel(const std::string& endpoint, const SendLine& send) {
    ModelReading reading;
    std::string texts[std::size(kIdentityProperties)];
    for (std::size_t i = 0; i < std::size(kIdentityProperties); ++i) {
        const LineStep step = send(PropertyLine(endpoint, kIdentityProperties[i]));
        if (!step.TransportFailure.empty()) {
            reading.Failure = step.TransportFailure;
            reading.LinkFailed = true;
            reading.Fault = step.Fault;
            return reading;
        }
        if (std::string refusal = BoxRefusal(step.Output); !refusal.empty()) {
            reading.Fault = FaultOf(refusal);
            reading.Failure = std::move(refusal);
            return reading;
        }
        texts[i] = CleanPropertyText(step.Output);
    }
    reading.ModelIndex = RecognizeModel(texts[0], texts[1], texts[2]);
    return reading;
}

BoxIdReading ReadBoxId(const std::string& endpoint, const SendLine& send) {
    const LineStep step = send(BoxIdLine(endpoint));
    BoxIdReading reading;
    if (!step.TransportFailure.empty()) {
        reading.Failure = step.TransportFailure;
        reading.Fault = step.Fault;
    } else {
        reading.BoxId = ParseBoxId(step.Output);
    }
    return reading;
}

}  // namespace quenlor
