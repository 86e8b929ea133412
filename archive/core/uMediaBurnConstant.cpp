/*
 * Offers genisoimage's input character sets as a fixed list of names, looks one up by index, maps
 * a code page to its list index, and fills a combo with the system's entry marked.
 */
#include "archive/core/uMediaBurnConstant.h"
#include "platform/UiText.h"

#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/SystemCodePage.h"

const std::vector<std::string>& IsoCharsetNames()
{
    // The order matters: the indices returned below and stored CharsetIndex values point into this
    // list, e.g. 21 is "cp852".
    static const std::vector<std::string> names = {"cp10081", "cp10079", "cp10029", "cp10007", "cp10006",
        "cp10000", "koi8-u", "koi8-r", "cp1251", "cp1250", "cp874", "cp869", "cp866", "cp865", "cp864", "cp863",
        "cp862", "cp861", "cp860", "cp857", "cp855", "cp852", "cp850", "cp775", "cp737", "cp437", "iso8859-15",
        "iso8859-14", "iso8859-9", "iso8859-8", "iso8859-7", "iso8859-6", "iso8859-5", "iso8859-4", "iso8859-3",
        "iso8859-2", "iso8859-1", "utf-8"};
    return names;
}

std::string IsoCharsetName(int index)
{
    const auto& names = IsoCharsetNames();
    // Any index outside the list, such as -1, gives an empty name.
    return index >= 0 && index < static_cast<int>(names.size()) ? names[static_cast<size_t>(index)] : std::string();
}

int CodePageCharsetIndex(int codePage)
{
    // A Windows code page and its ISO 8859 match share an entry: 1250 and 28592 both give 35,
    // "iso8859-2"; other pages give -1.
    switch (codePage) {
    case 852: return 21;
    case 866: return 12;
    case 1250: case 28592: return 35;
    case 1251: return 8;
    case 1252: return 36;
    case 1253: case 28597: return 30;
    case 1254: return 28;
    case 1255: case 28598: case 38598: return 29;
    case 1256: case 28596: return 31;
    case 1257: case 28594: return 33;
    case 20866: return 7;
    case 21866: return 6;
    case 28593: return 34;
    case 28595: return 32;
    case 65001: return kUtf8CharsetIndex;
    default: return -1;
    }
}

int FillCharsetCombo(TListItems& list, int codePage, std::string_view systemSuffix)
{
    int system = CodePageCharsetIndex(codePage);
    list.clear();
    const auto& names = IsoCharsetNames();
    for (size_t i = 0; i < names.size(); ++i) {
        std::string text = names[i];
        // No entry is marked when the code page has none.
        if (static_cast<int>(i) == system)
            text += systemSuffix;
        list.push_back({text, static_cast<int32_t>(i)});
    }
    // Without a system entry, the first entry is preselected.
    return system < 0 ? 0 : system;
}

int FillCharsetCombo(TListItems& list)
{
    return FillCharsetCombo(list, SystemCodePage(), UiText(5035, " (system)"));
}
