/*
 * Maps a serial's mark to its display text. None, like a value outside the enum, gives an empty
 * string and not null, so the result can always be read as text.
 */
#include "ui/list_rows.h"

#include "ui/window_texts.h"

namespace quenlor::ui {

const char* ListMarkText(ListMark mark) {
    switch (mark) {
        case ListMark::Unused:
            return kMarkUnused;
        case ListMark::Burnt:
            return kMarkBurnt;
        case ListMark::Failed:
            return kMarkFailed;
        case ListMark::Invalid:
            return kMarkInvalid;
        case ListMark::Held:
            return kMarkHeld;
        case ListMark::None:
            break;
    }
    return "";
}

}  // namespace quenlor::ui
