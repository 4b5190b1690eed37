/*
 * Walks the packed bytes of a dialog resource from front to back and copies them into a
 * DialogTemplate. A cursor holds the position, and each read moves it on, so the reads must follow
 * the order of the fields in the resource, and unwanted fields are still taken. A read past the
 * end marks the cursor as failed, which ends the item loop and becomes the function's result.
 */
#include "dialog_template_reader.h"

#include <cstdint>
#include <cstring>

namespace quenlor::wintest {
namespace {

class Cursor {
  public:
    Cursor(const BYTE* begin, const BYTE* end) : at_(begin), begin_(begin), end_(end) {}
    bool Ok() const { return ok_; }
    // Copies with memcpy because a field may lie at an unaligned address. When too few bytes are
    // left it returns zero, stays where it is and clears ok_, which is not set again.
    template <typename T>
    T Take() {
        T value{};
        if (at_ + sizeof(T) > end_) {
            ok_ = false;
            return value;
        }
        std::memcpy(&value, at_, sizeof(T));
        at_ += sizeof(T);
        return value;
    }
    std::wstring String() {
        std::wstring text;
        for (WORD c = Take<WORD>(); ok_ && c != 0; c = Take<WORD>()) {
            text.push_back(static_cast<wchar_t>(c));
        }
        return text;
    }
    // A name or an ordinal; ordinals of the predefined classes come back as their names.
    std::wstring NameOrOrdinal() {
        // The first word tells the forms apart: 0 is empty, 0xFFFF precedes an ordinal, and
        // anything else is already the first character, so the cursor goes back to it before
        // reading the string.
        const BYTE* mark = at_;
        const WORD first = Take<WORD>();
        if (first == 0) {
            return {};
        }
        if (first == 0xFFFF) {
            switch (Take<WORD>()) {
                case 0x80:
                    return L"Button";
                case 0x81:
                    return L"Edit";
                case 0x82:
                    return L"Static";
                case 0x83:
                    return L"ListBox";
                case 0x84:
                    return L"ScrollBar";
                case 0x85:
                    return L"ComboBox";
                default:
                    return L"#ordinal";
            }
        }
        at_ = mark;
        return String();
    }
    // Counts from the template's start, not from the memory address: offset 30 moves to 32, and 32
    // stays.
    void AlignDword() {
        while ((at_ - begin_) % 4 != 0) {
            ++at_;
        }
    }
    void Skip(std::size_t bytes) { at_ += bytes; }

  private:
    const BYTE* at_;
    const BYTE* begin_;
    const BYTE* end_;
    bool ok_ = true;
};

}  // namespace

bool ReadDialogTemplate(HMODULE module, int resourceId, DialogTemplate& out) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(5));
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    if (loaded == nullptr) {
        return false;
    }
    const auto* data = static_cast<const BYTE*>(LockResource(loaded));
    Cursor in(data, data + SizeofResource(module, found));
    if (in.Take<WORD>() != 1 || in.Take<WORD>() != 0xFFFF) {
        return false;
    }
    in.Take<DWORD>();  // help id
    out.ExStyle = in.Take<DWORD>();
    out.Style = in.Take<DWORD>();
    const WORD count = in.Take<WORD>();
    in.Take<int16_t>();
    in.Take<int16_t>();
    out.Width = in.Take<int16_t>();
    out.Height = in.Take<int16_t>();
    in.NameOrOrdinal();  // menu
    in.NameOrOrdinal();  // class
    out.Caption = in.String();
    // The font fields exist only with these styles; otherwise the items follow directly.
    if (out.Style & (DS_SETFONT | DS_SHELLFONT)) {
        out.PointSize = in.Take<WORD>();
        in.Take<WORD>();  // weight
        in.Take<BYTE>();  // italic
        in.Take<BYTE>();  // character set
        out.Font = in.String();
    }
    for (WORD i = 0; i < count && in.Ok(); ++i) {
        in.AlignDword();
        TemplateItem item;
        in.Take<DWORD>();  // help id
        item.ExStyle = in.Take<DWORD>();
        item.Style = in.Take<DWORD>();
        item.X = in.Take<int16_t>();
        item.Y = in.Take<int16_t>();
        item.Width = in.Take<int16_t>();
        item.Height = in.Take<int16_t>();
        item.Id = static_cast<int>(in.Take<DWORD>());
        item.Class = in.NameOrOrdinal();
        item.Text = in.NameOrOrdinal();
        // The count is taken first, then that many bytes are passed over, so a count of 4 advances
        // 6 in all.
        in.Skip(in.Take<WORD>());  // creation data
        out.Items.push_back(std::move(item));
    }
    // On false, out may already hold part of the template.
    return in.Ok();
}

}  // namespace quenlor::wintest
