#pragma once
// The value representations an explicit VR element names in its two letters, as every reader of the programs
// knows them.
#include <string_view>

// The VRs whose length takes four bytes after two reserved ones: OB, OD, OF, OL, OV, OW, SQ, SV, UC, UN, UR, UT
// and UV. The others have a two-byte length.
bool VrHasLongLength(std::string_view vr);
// A VR of either kind.
bool IsKnownVr(std::string_view vr);
