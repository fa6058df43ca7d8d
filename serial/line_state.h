// Whether the device behind an open serial handle has gone away.
#pragma once

namespace line_state
{

// True when the handle reports a hang-up or an error condition without waiting.
bool hungUp(int handle);

} // namespace line_state
