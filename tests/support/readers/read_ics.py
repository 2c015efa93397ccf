"""Reads a calendar file with the icalendar package and prints its components as JSON."""
import datetime
import json
import sys

import icalendar


def value(v):
    if isinstance(v, icalendar.prop.vDDDTypes):
        v = v.dt
    if isinstance(v, datetime.datetime):
        return {"datetime": v.isoformat(), "utc": v.utcoffset() is not None and v.astimezone(datetime.timezone.utc).isoformat()}
    if isinstance(v, datetime.date):
        return {"date": v.isoformat()}
    if isinstance(v, icalendar.prop.vCategory):
        return [str(c) for c in v.cats]
    if isinstance(v, list):
        return [value(x) for x in v]
    return str(v)


with open(sys.argv[1], "rb") as f:
    calendar = icalendar.Calendar.from_ical(f.read())
out = []
for component in calendar.walk():
    if component.name in ("VEVENT", "VTODO", "VJOURNAL", "VTIMEZONE"):
        out.append({"type": component.name, **{k: value(v) for k, v in component.items()}})
print(json.dumps(out, ensure_ascii=False))
