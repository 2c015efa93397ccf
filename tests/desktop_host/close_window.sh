# Sourced by the window tests. close_window <map_snapshot program> <window> <pid>: asks the
# window to close as a window manager would and waits for the process to end. Without a
# window manager, Qt now and then drops a close request (a bare Qt window does too), so the
# request is repeated every 2 s, for up to 10 s. Returns 1 when the process is still running.
close_window() {
  for attempt in 1 2 3 4 5; do
    "$1" --close "$2"
    for _ in $(seq 40); do kill -0 "$3" 2>/dev/null || return 0; sleep 0.05; done
  done
  return 1
}
