// The two list views' handlers: the device pick from the result list, and the serial list's
// import and pick.
#include <string>

#include "ui/address_text.h"
#include "ui/model_recognition.h"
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
    if (modelIndex == kModelNotRecognised) {
        view_.ShowMessage(kMsgModelUnknown, MessageKind::Info);
    } else {
        view_.SetComboSelection(kIdModelCombo, modelIndex);
    }
    view_.SetAddress(kIdBoxAddress, AddressToNumbers(ParseAddressText(address)));
    view_.SetText(kIdSerialField, "");
    view_.SetFocus(kIdSerialField);
}

void CQuenlorDlg::AddSerialRow(int index, int number, const std::string& serial) {
    view_.InsertRow(kIdSerialList, index, std::to_string(number));
    view_.SetCellText(kIdSerialList, index, 1, serial);
}

void CQuenlorDlg::OnImportPathChanged() {
    const std::string path = view_.GetText(kIdImportPath);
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
    if (!read.Error.empty()) {
        view_.ShowMessage(read.Error, MessageKind::Stop);
    }
}

void CQuenlorDlg::OnSerialListDblClk(int row) {
    if (row < 0 || row >= view_.RowCount(kIdSerialList)) {
        return;
    }
    view_.SetText(kIdSerialField, view_.GetCellText(kIdSerialList, row, 1));
}

}  // namespace quenlor::ui
