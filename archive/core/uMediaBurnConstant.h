#pragma once
// The input character sets of the ISO builder (genisoimage's -input-charset), the system code page's entry among
// them, and the list the authoring window and the preferences show. Stored settings (localdb-backup-isocharset,
// make-iso-on-association-isocharset) hold an index into this table.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One entry of a list that a window copies into a combo box: its text and the number it carries.
struct TListItem {
    std::string Text;
    int32_t Value = 0;
    bool operator==(const TListItem&) const = default;
};
using TListItems = std::vector<TListItem>;

// The names in the order genisoimage lists its own character sets, then "utf-8" (index 37), which the system's
// UTF-8 file names need.
const std::vector<std::string>& IsoCharsetNames();
inline constexpr int kUtf8CharsetIndex = 37;

// The table's name at `index`; empty outside the table.
std::string IsoCharsetName(int index);

// The index of the character set that matches a code page, or -1 when the code page is not mapped.
int CodePageCharsetIndex(int codePage);

// Replaces `list` by the table's names, in order, each carrying its index. The entry of `codePage` shows its
// name followed by `systemSuffix`. Returns that entry's index, or 0 when the code page is not mapped (then no
// entry carries the suffix); callers select the returned entry.
int FillCharsetCombo(TListItems& list, int codePage, std::string_view systemSuffix);
// The same for the system's code page, with text 5035 as the suffix.
int FillCharsetCombo(TListItems& list);
