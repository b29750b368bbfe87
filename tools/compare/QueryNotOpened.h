#pragma once
// Thrown where CDataOperate::OpenQuery gave no query: its error box has already told
// the user why, so the work ends without a second one.

namespace tools::compare {

struct QueryNotOpened {};

}  // namespace tools::compare
