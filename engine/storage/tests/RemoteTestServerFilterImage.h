#pragma once
// How the test server reads the expression image of a filter: the newer image as it
// is; the older image (clients talking to a server before 30400) with the arguments
// that travel chained through the operand links put back into argument lists, the
// form the local cursor evaluates.

#include <string_view>

#include "engine/expr/TExpToken.h"

namespace korvel::test {

// The tree of the image, owned by the caller; a damaged image raises an engine error.
TExpToken* ReadFilterImage(std::string_view image, bool older);

}  // namespace korvel::test
