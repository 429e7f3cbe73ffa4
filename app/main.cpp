// chaxun: the lookup window.
#include "app/app_main.h"
#include "app/local_service.h"
#include "lookups/globals.h"

// Stops the local service before freeing the globals at exit; starts the service only once the
// window exists, because it is handed that window.
int main(int argc, char** argv) {
  chaxun::AppOptions options;
  options.exit_routine = [] {
    chaxun::stop_local_service();
    chaxun::free_globals();
  };
  options.on_created = [](chaxun::LookupWindow& window) { chaxun::start_local_service(window); };
  chaxun::run_app(argc, argv, std::move(options));
}
