#pragma once
// The conversion error lives with the number parsers of the platform layer, so the engine raises it too.
#include "platform/ConversionError.h"
