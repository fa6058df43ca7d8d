// Ending the program from outside (a log-out, `kill`, Ctrl+C in a terminal) as an ordinary exit:
// the settings are saved and the port is closed, which also lets go of its lock file.
#pragma once

// Call once, after the application object exists.
void quitOnTerminationSignals();
