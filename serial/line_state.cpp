/*
 * A zero-timeout poll() reads error flags the kernel sets unasked; a failed poll() counts as not
 * hung up.
 */
#include "line_state.h"

#include <poll.h>

namespace line_state
{

bool hungUp(int handle)
{
    pollfd fd{handle, POLLIN, 0};
    if (::poll(&fd, 1, 0) < 0)
        return false;
    return (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

} // namespace line_state
