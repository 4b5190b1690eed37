#pragma once
// The eleven write recipes: for each RecipeId the ADB port to connect on and the command
// lines to send, in order, once the serial's derived texts are filled in; beside each line,
// where what it writes stays on the box and in which form, so that reading it back never has
// to read the line itself.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenlor {

inline constexpr int kRecipeCount = 11;  // RecipeIds 0 to 10

// Where a recipe line leaves what it writes.
enum class Store {
    None,       // nothing of the serial: opening a key store, naming a key, removing an app
    Firmware,   // kept by a vendor tool (swdevinfo, writedeviceinfo, skset) out of a read's reach
    Partition,  // written by dd into a partition at an offset
    Unifykeys,  // a key of /sys/class/unifykeys
    AmlKeys,    // a key of /sys/class/aml_keys/aml_keys
};

// Which of the serial's texts a line writes, in the form it is written.
enum class HeldValue {
    Serial,        // the serial's text
    TaggedSerial,  // SerialToTaggedString
    MacText,       // AA:BB:CC:DD:EE:FF as text
    MacBytes,      // the MAC's six raw bytes
    SerialHex,     // the serial's first HexDumped characters as upper-case hex digits
    MacHex,        // the MAC's text, as far as HexDumped goes, as upper-case hex digits
    Other,         // a value a box holds that is none of these
};

struct LineWrite {
    Store Where = Store::None;
    HeldValue Content = HeldValue::Other;
    std::string_view Partition;  // Partition: the box's path
    std::size_t Offset = 0;      // Partition: the byte the value starts at
    std::string_view Key;        // Unifykeys, AmlKeys: the key's name
    std::size_t HexDumped = 0;   // SerialHex, MacHex: the bytes the box's hexdump turns to digits
};

// A key store's files: the key's name goes into NameFile before its value into WriteFile, and
// ReadFile gives the value of the key last named.
struct KeyStoreFiles {
    std::string_view Label;
    std::string_view NameFile;
    std::string_view WriteFile;
    std::string_view ReadFile;
};

// The files of Store::Unifykeys or Store::AmlKeys; nullptr for any other store.
const KeyStoreFiles* KeyStoreOf(Store store);

// The bytes a line leaves in its store for this serial: a key's without its line end. Empty for
// a line that writes nothing of it. The serial is used exactly as given.
std::string WrittenBytes(const LineWrite& write, std::string_view serial);

struct RecipePlan {
    int Port = 0;
    std::vector<std::string> Lines;  // the adb command lines after the connection, in order
    std::vector<LineWrite> Writes;   // what each of Lines writes, one for one
    // Recipe 9 only: the burn counts as failed when the last line's output holds this text.
    std::string_view RefusalMark;
    // The index of the first line that carries the serial or its MAC: everything before it
    // (opening a key store, naming a key) leaves no trace of the serial on the box.
    std::size_t FirstCarrying = 0;
};

// The port and command lines of recipe `recipeId` for this box and serial; nullopt for an id
// that names no recipe (99, negative, above 10). The serial is used exactly as given.
std::optional<RecipePlan> PlanRecipe(int recipeId, std::string_view address,
                                     std::string_view serial);

// The ADB port of a recipe, or 0 for an id that names no recipe.
int RecipePort(int recipeId);

}  // namespace quenlor
