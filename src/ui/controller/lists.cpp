// The two list views' handlers: the device pick from the result list, and the serial list's
// import and pick.
#include <algorithm>
#include <cctype>
#include <string>

#include "burn/model_recognition.h"
#include "ledger/ledger_files.h"
#include "ui/address_text.h"
#include "ui/quenlor_dlg.h"
#include "ui/serial_input.h"
#include "ui/status_texts.h"
#include "ui/target_line.h"

namespace quenlor::ui {
void CQuenlorDlg::OnResultPicked(int row) {
    const ResultRow* picked = ResultShownAt(row);
    if (picked == nullptr) {
        return;
    }
    const DeviceRecord box = picked->Record;
    const std::string& address = box.Address;
    const int modelIndex = RecognizeModel(box.Equipment, box.BuildId, box.Model);
    const bool recognised = modelIndex != kModelNotRecognised;
    if (!recognised) {
        // The previous box's model would burn its recipe into a box of another kind: the
        // write refuses until the operator chooses one.
        view_.SetComboSelection(kIdModelCombo, -1);
        view_.ShowMessage(kMsgModelUnknown, MessageKind::Info);
    } else {
        view_.SetComboSelection(kIdModelCombo, modelIndex);
    }
    view_.SetAddress(kIdBoxAddress, AddressToNumbers(ParseAddressText(address)));
    // A serial the program filled in (the list's next one, a pick) waits for this box, and so
    // does a label scanned before any box was chosen for it; one the operator typed with a box
    // chosen was meant for that box.
    const std::string serial = view_.GetText(kIdSerialField);
    const bool keep = !serial.empty() && (serial == filledSerial_ || serial == waitingSerial_);
    waitingSerial_.clear();
    if (!keep) {
        FillSerialField("");
    }
    OnFormChanged();
    // The next step: choosing the model the box did not tell, else the serial field, where a
    // scanner's burst replaces a kept serial and Enter burns what it shows.
    view_.SetFocus(recognised ? kIdSerialField : kIdModelCombo);
}

void CQuenlorDlg::FillSerialField(const std::string& text) {
    view_.SetText(kIdSerialField, text);
    filledSerial_ = view_.GetText(kIdSerialField);  // as the field shows it (upper case)
}

void CQuenlorDlg::OnSerialFieldSet(const std::string& text) {
    typingReplaces_ = !text.empty();
}

bool CQuenlorDlg::OnSerialTyping() {
    const bool replaces = typingReplaces_;
    typingReplaces_ = false;
    return replaces;
}

void CQuenlorDlg::OnSerialEdited() {
    typingReplaces_ = false;
}

void CQuenlorDlg::LoadSerialList(const std::string& path, bool byOperator) {
    serialListPath_ = path;
    ClearSerialRows();
    if (const std::string refusal = LedgerFileRefusalFor(path); !refusal.empty()) {
        ShowOutcome(refusal, "");
        if (byOperator) {
            view_.ShowMessage(refusal, MessageKind::Stop);
        }
        return;
    }
    const SerialListRead read = services_.SerialFiles->Read(path);
    int rowCounter = 0;
    int valid = 0;
    for (const std::string& line : read.Lines) {
        if (line.empty()) {
            continue;
        }
        // The pool leaves an invalid one out, so it is not unused: a pick of it could never burn.
        const bool ready = SerialReady(ListedSerial(line));
        AddSerialRow(line, ready ? ListMark::None : ListMark::Invalid);
        valid += ready ? 1 : 0;
        ++rowCounter;
    }
    const std::optional<ledger::PoolImport> pooled = PoolAndMarkSerialRows(read.Lines);
    view_.FitColumns(kIdSerialList);
    if (read.Error.empty()) {
        ShowOutcome(ImportText(pooled, valid, rowCounter - valid), "");
    } else {
        ShowOutcome(read.Error, "");
        if (byOperator) {
            view_.ShowMessage(read.Error, MessageKind::Stop);
        }
        return;
    }
    // Stored when the operator loads a list, not again when the start loads the stored one.
    if (byOperator) {
        services_.Settings->Write("SerialList", path);
    }
}

void CQuenlorDlg::OnImportPathConfirmed() {
    // Leaving the field confirms it too: the same path is not read (nor its error shown)
    // once more.
    const std::string path = view_.GetText(kIdImportPath);
    // A closing window takes the focus from the field: that confirms nothing.
    if (state_ == WindowState::Closed || path == serialListPath_) {
        return;
    }
    if (path.empty()) {
        // An emptied field puts the list away; nothing is loaded at the next start either.
        serialListPath_.clear();
        ClearSerialRows();
        services_.Settings->Write("SerialList", "");
        return;
    }
    LoadSerialList(path, true);
}

std::vector<std::string> CQuenlorDlg::FilesNotToList() const {
    return services_.Ledger ? services_.Ledger->OwnFiles() : std::vector<std::string>{};
}

std::string CQuenlorDlg::LedgerFileRefusalFor(const std::string& path) const {
    if (ledger::IsAnyOf(path, FilesNotToList())) {
        return ledger::LedgerFileRefusal(path);
    }
    return {};
}

std::string CQuenlorDlg::ExportName(const std::string& csvName) const {
    if (!services_.SaveWorkbook || !csvName.ends_with(".csv")) {
        return csvName;
    }
    return csvName.substr(0, csvName.size() - 4) + ".xlsx";
}

std::string CQuenlorDlg::SaveExport(const std::string& path, const std::string& csv,
                                    const SheetTable& sheet) {
    if (std::string refusal = LedgerFileRefusalFor(path); !refusal.empty()) {
        return refusal;
    }
    std::string suffix = path.size() >= 5 ? path.substr(path.size() - 5) : std::string();
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (services_.SaveWorkbook && suffix == ".xlsx") {
        return services_.SaveWorkbook(path, sheet);
    }
    return services_.SaveFile(path, csv);
}

void CQuenlorDlg::OnSerialListChosen(const std::string& path) {
    view_.SetText(kIdImportPath, path);
    LoadSerialList(path, true);
}

void CQuenlorDlg::OnReloadSerialList() {
    const std::string path = view_.GetText(kIdImportPath);
    if (!path.empty()) {
        LoadSerialList(path, true);
    }
}

void CQuenlorDlg::OnSerialPicked(int row) {
    const SerialRow* picked = SerialRowAt(row);
    if (picked == nullptr) {
        return;
    }
    // Blanks around the line are not part of the serial, as the pool reads it.
    FillSerialField(ListedSerial(picked->Line));
    OnFormChanged();
    // Enter there burns it; on the write button a scanner's burst would be lost unheard.
    view_.SetFocus(kIdSerialField);
}

}  // namespace quenlor::ui
