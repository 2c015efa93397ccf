#!/usr/bin/python3
"""Start-up and memory of VARNEL under an X server, as a person sees them.
t0 = just before spawning the executable; map = MapNotify of the window titled "VARNEL" (xwatch,
event-driven); first_paint = first damage batch of at least 10,000 px on it (the first frame with
content); last_big_paint = last damage batch >= 10,000 px within SETTLE s; memory (VmHWM = peak
resident, VmRSS, Pss) read SETTLE s after the first paint. The first run only warms the caches.

Usage: measure.py BINARY HOME OUT.json [--reps N] [--xwatch PATH] [--bus inherit|fresh|none]
                  [--trace] [--drop-caches]
  --bus inherit: the session bus of the environment (DBUS_SESSION_BUS_ADDRESS) as it is;
  --bus fresh:   a new session bus for every run, so that whatever the program asks for on it
                 (the desktop portal, the credential store) is started by that run;
  --bus none:    an address where no bus listens.
  --trace:       the program writes its start-up steps (VARNEL_STARTUP_TRACE=1) and they are
                 printed as milliseconds after t0, median of the runs, beside map and first paint.
DISPLAY must name a running X server."""
import argparse, json, os, signal, statistics, subprocess, tempfile, threading, time

SETTLE = 2.5


def proc_mem(pid):
    out = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            k, _, v = line.partition(":")
            if k in ("VmHWM", "VmRSS"): out[k] = int(v.split()[0])
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Pss:"): out["Pss"] = int(line.split()[1])
    return out


def start_bus(home):
    """A private session bus whose activated services see the bench's home, not the user's."""
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"))
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return bus, bus.stdout.readline().strip()


def stop_bus(bus):
    bus.terminate()
    bus.wait()


def one_run(binary, home, xwatch, bus_mode, trace):
    w = subprocess.Popen([xwatch, "VARNEL"], stdout=subprocess.PIPE, text=True)
    assert w.stdout.readline().strip() == "READY"
    events = []
    def reader():
        for line in w.stdout: events.append(line.split())
    th = threading.Thread(target=reader, daemon=True); th.start()
    env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_", "LC_", "LANG"))}
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_RUNTIME_DIR=home,
               LANG="ja_JP.UTF-8", LC_ALL="ja_JP.UTF-8")
    bus = None
    if bus_mode == "fresh":
        bus, env["DBUS_SESSION_BUS_ADDRESS"] = start_bus(home)
    elif bus_mode == "none":
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(home, "no-bus")
    log = tempfile.TemporaryFile("w+")
    if trace: env["VARNEL_STARTUP_TRACE"] = "1"
    t0 = time.monotonic()
    app = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=log if trace else subprocess.DEVNULL)
    first = None; deadline = t0 + 15
    while time.monotonic() < deadline:
        for e in list(events):
            if e[1] == "DAMAGE" and int(e[5]) * int(e[6]) >= 10000:
                first = float(e[0]); break
        if first: break
        time.sleep(0.005)
    time.sleep(SETTLE)
    mem = proc_mem(app.pid) if app.poll() is None else {}
    app.send_signal(signal.SIGTERM)
    try: app.wait(5)
    except subprocess.TimeoutExpired: app.kill(); app.wait()
    w.terminate(); w.wait()
    if bus: stop_bus(bus)
    maps = [float(e[0]) for e in events if e[1] == "MAP" and "VARNEL" in " ".join(e[3:])]
    big = [float(e[0]) for e in events if e[1] == "DAMAGE" and int(e[5]) * int(e[6]) >= 10000]
    r = {"map_ms": (maps[0] - t0) * 1000 if maps else None,
         "first_paint_ms": (first - t0) * 1000 if first else None,
         "last_big_paint_ms": (big[-1] - t0) * 1000 if big else None}
    r.update({k + "_MB": v / 1024 for k, v in mem.items()})
    if trace:
        log.seek(0)
        steps = {}
        for line in log:
            # "startup-trace <CLOCK_MONOTONIC seconds> <processor ms> <step>"
            parts = line.split(None, 3)
            if len(parts) == 4 and parts[0] == "startup-trace" and parts[3].strip() not in steps:
                steps[parts[3].strip()] = [(float(parts[1]) - t0) * 1000, float(parts[2])]
        r["steps"] = steps
    return r


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary"); ap.add_argument("home"); ap.add_argument("out")
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--xwatch", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "xwatch"))
    ap.add_argument("--bus", choices=("inherit", "fresh", "none"), default="inherit")
    ap.add_argument("--trace", action="store_true")
    ap.add_argument("--drop-caches", action="store_true")
    a = ap.parse_args()
    runs = []
    load = os.getloadavg()[0]
    for i in range(a.reps + 1):
        if a.drop_caches:
            subprocess.run(["sync"]); open("/proc/sys/vm/drop_caches", "w").write("3\n")
        r = one_run(a.binary, a.home, a.xwatch, a.bus, a.trace)
        if i or a.drop_caches: runs.append(r)   # first warm run only warms the cache
    keys = [k for k in runs[0] if k != "steps" and all(r.get(k) is not None for r in runs)]
    summary = {k: {"median": statistics.median(r[k] for r in runs), "min": min(r[k] for r in runs),
                   "max": max(r[k] for r in runs)} for k in keys}
    summary["load_average"] = {"start": load, "end": os.getloadavg()[0]}
    json.dump({"runs": runs, "summary": summary}, open(a.out, "w"), indent=1)
    for k in keys:
        s = summary[k]
        print(f"{k:22s} median {s['median']:8.1f}  [{s['min']:.1f} – {s['max']:.1f}]")
    if a.trace:
        names = []
        for r in runs:
            names += [n for n in r["steps"] if n not in names]
        rows = [(statistics.median(r["steps"][n][0] for r in runs if n in r["steps"]),
                 statistics.median(r["steps"][n][1] for r in runs if n in r["steps"]), n) for n in names]
        rows += [(summary[k]["median"], None, "(X server) " + k) for k in ("map_ms", "first_paint_ms") if k in summary]
        print(f"  {'wall ms':>8s}  {'cpu ms':>7s}  step (medians)")
        for ms, cpu, name in sorted(rows):
            print(f"  {ms:8.1f}  {cpu if cpu is not None else float('nan'):7.1f}  {name}")


if __name__ == "__main__":
    main()
