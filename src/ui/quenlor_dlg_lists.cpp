// The two list views' handlers: the device pick from the result list, and the serial list's
// import and pick.
#include <string>

#include "burn/model_recognition.h"
#include "ui/address_text.h"
#include "ui/quenlor_dlg.h"

namespace quenlor::ui {
void CQuenlorDlg::OnResultListDblClk(int row) {
    if (row < 0 || row >= view_.RowCount(kIdResultList)) {
        return;
    }
    const std::string address = view_.GetCellText(kIdResultList, row, 1);
    const std::string equipment = view_.GetCellText(kIdResultList, row, 3);
    const std::string buildId = view_.GetCellText(kIdResultList, row, 4);
    const std::string model = view_.GetCellText(kIdResultList, row, 5);
    const int modelIndex = RecognizeModel(equipment, buildId, model);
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
    view_.SetText(kIdSerialField, "");
    OnFormChanged();
    // The next step: choosing the model the box did not tell, else the serial.
    view_.SetFocus(recognised ? kIdSerialField : kIdModelCombo);
}

void CQuenlorDlg::AddSerialRow(int index, int number, const std::string& serial) {
    view_.InsertRow(kIdSerialList, index, std::to_string(number));
    view_.SetCellText(kIdSerialList, index, 1, serial);
}

void CQuenlorDlg::LoadSerialList(const std::string& path, bool byOperator) {
    serialListPath_ = path;
    view_.DeleteAllRows(kIdSerialList);
    const SerialListRead read = services_.SerialFiles->Read(path);
    int rowCounter = 0;
    for (const std::string& line : read.Lines) {
        if (line.empty()) {
            continue;
        }
        AddSerialRow(rowCounter, rowCounter + 1, line);
        ++rowCounter;
    }
    PoolAndMarkSerialRows(read.Lines);
    view_.FitColumns(kIdSerialList);
    if (!read.Error.empty()) {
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
    if (shutDown_ || path == serialListPath_) {
        return;
    }
    if (path.empty()) {
        // An emptied field puts the list away; nothing is loaded at the next start either.
        serialListPath_.clear();
        view_.DeleteAllRows(kIdSerialList);
        services_.Settings->Write("SerialList", "");
        return;
    }
    LoadSerialList(path, true);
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

void CQuenlorDlg::OnSerialListDblClk(int row) {
    if (row < 0 || row >= view_.RowCount(kIdSerialList)) {
        return;
    }
    view_.SetText(kIdSerialField, view_.GetCellText(kIdSerialList, row, 1));
    OnFormChanged();
    view_.SetFocus(kIdWriteButton);  // Enter burns it
}

}  // namespace quenlor::ui
