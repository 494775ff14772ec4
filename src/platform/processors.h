// How many processors this process may run on.
#pragma once

namespace mirtal::platform {

// The processors of the process's affinity mask (at least 1).
unsigned processor_count();

}  // namespace mirtal::platform
