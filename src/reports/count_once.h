// A count the statistics screens make once and keep until the index changes.
#pragma once

#include <functional>

namespace mirtal {

// Makes a count the first time it is asked for (done false), behind a wait box that says
// wait_text, and sets done. False, with the reason shown, when count says the user file became
// shorter meanwhile: nothing is kept, and the next request (after the index is made to fit the
// file) counts again.
bool count_once(bool& done, const char* wait_text, const std::function<bool()>& count);

}  // namespace mirtal
