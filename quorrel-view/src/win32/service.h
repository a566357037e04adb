// quorrel-view as a Windows service that follows a folder and forwards:
// installed and removed by quorrel-view --service install|uninstall, started
// and stopped by the service manager, which runs "--service run ...".
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "options/view_options.h"

namespace quorrel_view {

// What the service runs: the options' mode until stop is set; its exit code.
using service_body = int (*)(const view_options& options, HANDLE stop);

// Registers the service options.service_name, to start with the machine,
// running this program with the arguments given less "--service install",
// their paths made absolute (a service starts in the system folder).
// wide_arguments: the program's own arguments, argv[1] on. Returns the exit code.
int install_service(const view_options& options, const std::vector<std::wstring>& wide_arguments);

// Stops the service when it runs (waiting up to 30 s) and removes it.
int uninstall_service(const view_options& options);

// Runs as the service, when the service manager started the program: the
// complaints go to the debugger output channel; body runs until the manager
// asks the service to stop. Returns the exit code (1: not started by the
// service manager).
int run_as_service(const view_options& options, service_body body);

}  // namespace quorrel_view
