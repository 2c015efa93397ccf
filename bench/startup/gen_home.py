#!/usr/bin/python3
"""A VARNEL home as a user's after ten years: a preference file with one local notebook and its
SQLite file (schema 2) holding 3,650 consecutive days of pages in the cache, the last one today,
so that the window opens on a full page. The pages are the same on every run (fixed seed):
mixed Japanese and English notes of about 300 characters, five to-dos and four cards a day.
Usage: gen_home.py HOME_DIR [--empty] [--end YYYY-MM-DD]"""
import datetime, json, os, random, re, sqlite3, sys

NDAYS = 3650
DB = "varnel_local"
MARKER = "zanzibar"  # rare ASCII word: days with index % 100 == 42 (1 % of the days)
JP_MARKER = "檸檬"  # rare Japanese word: index % 100 == 7

JP = [
    "今日は朝から雨が降っていた。", "駅前のカフェで珈琲を飲んだ。", "午後は資料を整理した。",
    "友達と公園を散歩した。", "夕方に買い物へ行った。", "新しい本を読み始めた。",
    "京都の写真を見返した。", "猫が窓の外を見ている。", "電車が少し遅れていた。",
    "晩ごはんはカレーにした。", "週末の予定を考えた。", "天気が良くて気持ちいい。",
    "仕事が思ったより早く終わった。", "田中さんから連絡があった。", "映画を観て泣いてしまった。",
]
EN = [
    "Reviewed the release notes for the beta build.", "Quick sync with the design team.",
    "Spent an hour fixing flaky tests.", "Went for a run along the river.",
    "The budget spreadsheet finally balances.", "Called mom in the evening.",
    "Drafted the quarterly planning document.", "Coffee with Sato about the roadmap.",
    "Read two chapters of a mystery novel.", "Cleaned up the garden after the storm.",
    "Migrated the old photos to the new disk.", "Prepared slides for Thursday.",
]
TODOS = [
    "牛乳を買う", "send invoice to client", "洗濯", "book dentist appointment",
    "メールの返信", "renew passport", "部屋の掃除", "pay electricity bill",
    "update project wiki", "本を返す", "water the plants", "reply to Kimura",
    "backup laptop", "プレゼン準備", "order printer ink",
]
EVENTS = [
    "会議 alpha", "朝会 standup", "ランチ with Sato", "レビュー beta", "歯医者",
    "1on1 with manager", "gym", "電話 client call", "読書 time", "夕食 with family",
    "買い物 groceries", "散歩 park",
]


def day_text(i, rng):
    notes = []
    length = 0
    while length < 300:
        s = rng.choice(JP) if rng.random() < 0.5 else rng.choice(EN)
        notes.append(s)
        length += len(s) + 1
    if i % 100 == 42:
        notes.insert(rng.randrange(len(notes) + 1), f"Dreaming about a trip to {MARKER} again.")
    if i % 100 == 7:
        notes.insert(rng.randrange(len(notes) + 1), f"{JP_MARKER}のケーキを焼いた。")
    lines = [" ".join(notes), "", "TODO:"]
    for todo in rng.sample(TODOS, 5):
        lines.append(f"- [{'x' if rng.random() < 0.4 else ' '}] {todo}")
    lines += ["", "Timeline:"]
    hours = sorted(rng.sample(range(7, 22), 4))
    for h in hours:
        lines.append(f"{h:02d}:{rng.choice(['00', '15', '30', '45'])} {rng.choice(EVENTS)}")
    return "\n".join(lines) + "\n"


def page_from_text(day, text, i):
    notes_part, rest = text.split("\n\nTODO:\n", 1)
    todo_part, tl_part = rest.split("\n\nTimeline:\n", 1)
    todos = []
    for n, line in enumerate(todo_part.strip().splitlines()):
        m = re.match(r"- \[(.)\] (.*)", line)
        todos.append({"id": f"t{i}-{n}", "text": m.group(2), "done": m.group(1) == "x",
                      "category": "business" if n % 2 else "private"})
    entries = []
    for n, line in enumerate(tl_part.strip().splitlines()):
        hh, mm, title = int(line[:2]), int(line[3:5]), line[6:]
        row = hh * 2 + (1 if mm >= 30 else 0)
        entries.append({"id": f"e{i}-{n}", "start": f"{day}T{hh:02d}:{mm:02d}:00.000", "end": None,
                        "title": title, "note": "", "category": "private", "gridX": n % 3, "gridY": row,
                        "gridWidth": 1, "gridHeight": 2, "color": "#FFF9C4"})
    return {"date": day, "notes": notes_part, "notesCategory": "private", "timelineEntries": entries,
            "todos": todos, "holidayName": None, "updatedAt": f"{day}T21:00:00.000"}


def main():
    args = sys.argv[1:]
    end = datetime.date.today()
    if "--end" in args:
        end = datetime.date.fromisoformat(args[args.index("--end") + 1])
        del args[args.index("--end"):args.index("--end") + 2]
    home = [a for a in args if not a.startswith("--")][0]
    empty = "--empty" in args
    start = end - datetime.timedelta(days=NDAYS - 1)
    cfg = os.path.join(home, ".config", "varnel"); docs = os.path.join(home, "Documents")
    os.makedirs(cfg, exist_ok=True); os.makedirs(docs, exist_ok=True)
    prof = [{"id": "default", "label": "VARNEL", "serverUrl": "", "dbName": DB, "apiKey": "", "encryptionKey": "",
             "colorHex": "#2D4B3E", "isDeleteProtected": False, "isLocal": True,
             "activeSections": ["timeline", "notes", "todo"]}]
    q = lambda s: '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'
    with open(os.path.join(cfg, "varnel.ini"), "w", encoding="utf-8") as f:
        f.write("[General]\nnotebook_profiles=" + q(json.dumps(prof, ensure_ascii=False, separators=(",", ":")))
                + "\nactive_profile_id=default\napp_language=ja\n")
    path = os.path.join(docs, f"tarvik_cache_{DB}.db")
    if os.path.exists(path): os.remove(path)
    con = sqlite3.connect(path)
    con.execute("CREATE TABLE cached_days (date TEXT PRIMARY KEY, data_json TEXT NOT NULL, updated_at TEXT NOT NULL)")
    con.execute("CREATE TABLE pending_changes (id INTEGER PRIMARY KEY AUTOINCREMENT, entity_type TEXT NOT NULL, entity_id TEXT NOT NULL, action TEXT NOT NULL, payload_json TEXT NOT NULL, created_at TEXT NOT NULL)")
    con.execute("CREATE TABLE IF NOT EXISTS holidays (date TEXT PRIMARY KEY, name TEXT NOT NULL)")
    n = 0
    if not empty:
        rng = random.Random(20261215)
        for i in range(NDAYS):
            d = start + datetime.timedelta(days=i)
            p = page_from_text(d.isoformat(), day_text(i, rng), i)
            con.execute("INSERT INTO cached_days VALUES (?,?,?)", (p["date"], json.dumps(p, ensure_ascii=False), p["updatedAt"]))
            n += 1
    con.execute("PRAGMA user_version = 2"); con.commit(); con.close()
    print(f"{path}: {n} days, {os.path.getsize(path)} bytes")


if __name__ == "__main__":
    main()
