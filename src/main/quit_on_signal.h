#pragma once

// Ends the application the way closing its window does when the system asks it to stop
// (SIGTERM at log-out or shutdown, SIGINT from a terminal, SIGHUP when the terminal goes away):
// the event loop ends normally, so the scope settles and what the user typed reaches the disk.
// Only the signal handler's async-signal-safe write happens inside the handler; the quit itself
// runs on the event loop. Call once, after the application object exists. Does nothing where
// the system has no such signals.
void quitOnTerminationSignals();
