#pragma once
// Which control of the preferences dialog shows and writes which setting, in the order the dialog writes
// them (general, archive, video, Flash, echo, sending, receiving, retrieving; the login values are not
// settings and have their own boxes). A control of the sections LocalDB, Echoscu, Storescu, Storescp and
// Movescu is named by the rule: "chk_" for a check box, "txt_" for any other control, then the section in
// lower case, "_", and the key without its section prefix with its hyphens as underscores
// ("chk_storescu_propose_rle" for Storescu propose-rle, "txt_localdb_max_dim" for LocalDB localdb-max-dim).
// The other controls carry names of their own.
#include "frame/core/SettingsKeys.h"

#include <string>
#include <string_view>
#include <vector>

namespace preferences {

enum class Kind {
    Check,      // a check box: the boolean ("1"/"0" for a text key)
    Text,       // a text box: the text as it stands
    Folder,     // a text box with a folder button
    Spin,       // a spin box: the integer
    Slider,     // a slider from 1 to 100: the integer as text
    ListText,   // a list: the chosen entry's text
    ListIndex,  // a list: the chosen entry's index in decimal
    MediumList, // the medium type: the chosen medium's capacity
    Language,   // the language list: the chosen language's section name
    Timeout,    // the timeout spin box with its check box: the minutes, "0" while the box is unchecked
};

enum class Page { General, Archive, Video, Echo, Sending, Receiving, Retrieving };

struct Control {
    std::string name;
    Kind kind;
    const settings::Key* key;
    Page page;
};

// The name the rule gives the control of a key.
std::string RuleName(const settings::Key& key, bool checkBox);

// Every bound control, in the order they are written.
const std::vector<Control>& Controls();
// The control of that name; none when no control has it.
const Control* FindControl(std::string_view name);

} // namespace preferences
