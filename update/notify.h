// Tells the running chaxun-sites of this user to load its data directory
// anew (SIGHUP): the one systemd runs as the user unit chaxun-sites.service,
// and the one the window started itself (its pid file, data_dir.h).
#pragma once

#include <ostream>

namespace chaxun::data {

// Sends SIGHUP to each service found, saying on `out` which it told. A
// service that is not running is not an error; the pid file's process must
// be a chaxun-sites, anything else is left alone.
void notify_running_services(std::ostream& out);

}  // namespace chaxun::data
