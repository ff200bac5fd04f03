#!/usr/bin/env python3
"""Kills `marlet run` with SIGKILL at random moments while its page saves all the time, and checks
what the next start finds. See saves_crash.sh."""
import argparse
import os
import random
import re
import select
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
from collections import Counter
from pathlib import Path


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def local_storage_count(db):
    """The page's "count" in a local-storage database (values are UTF-16), or None."""
    if not db.exists():
        return None
    with tempfile.TemporaryDirectory() as scratch:
        copy = Path(scratch) / db.name
        shutil.copy2(db, copy)
        connection = sqlite3.connect(copy)
        try:
            row = connection.execute("SELECT value FROM ItemTable WHERE key='count'").fetchone()
        except sqlite3.DatabaseError:
            return None
        finally:
            connection.close()
    return int(bytes(row[0]).decode("utf-16-le")) if row else 0


def indexed_db_count(folder):
    """The page's "count" in a copy of its IndexedDB folder, or None. WebKit writes a value as
    a 4-byte version and a tag: 6 for 0, 7 for 1, 5 for a 32-bit integer that follows."""
    databases = list(folder.glob("*/IndexedDB.sqlite3")) if folder.is_dir() else []
    if len(databases) != 1:
        return None
    with tempfile.TemporaryDirectory() as scratch:
        copy = Path(scratch) / "db"
        shutil.copy2(databases[0], copy)
        connection = sqlite3.connect(copy)
        try:
            rows = connection.execute("SELECT value FROM Records").fetchall()
        except sqlite3.DatabaseError:
            return None
        finally:
            connection.close()
    if len(rows) != 1:
        return None
    value = bytes(rows[0][0])
    if value[4] == 5:
        return int.from_bytes(value[5:9], "little", signed=True)
    return {6: 0, 7: 1}.get(value[4])


def torn_databases(data):
    """SQLite databases under the data folder (with their logs, as found) that fail the
    integrity check; checked on copies, so that nothing is changed."""
    torn = []
    for path in data.rglob("*"):
        if not path.is_file() or path.name.endswith(("-wal", "-shm", "-journal")):
            continue
        with open(path, "rb") as f:
            if f.read(16) != b"SQLite format 3\0":
                continue
        with tempfile.TemporaryDirectory() as scratch:
            copy = Path(scratch) / "db"
            shutil.copy2(path, copy)
            for suffix in ("-wal", "-journal"):
                side = Path(str(path) + suffix)
                if side.exists():
                    shutil.copy2(side, Path(str(copy) + suffix))
            try:
                connection = sqlite3.connect(copy)
                try:
                    result = connection.execute("PRAGMA integrity_check").fetchone()[0]
                except sqlite3.OperationalError as error:
                    # WebKit's IndexedDB indexes use its own collation, which only WebKit has:
                    # every row of every table is read instead.
                    if "collation" not in str(error):
                        raise
                    tables = [r[0] for r in connection.execute(
                        "SELECT name FROM sqlite_master WHERE type='table'")]
                    for table in tables:
                        connection.execute(f'SELECT * FROM "{table}"').fetchall()
                    result = "ok"
                connection.close()
            except sqlite3.DatabaseError as error:
                result = str(error)
            if result != "ok":
                torn.append(f"{path.relative_to(data)}: {result}")
    return torn


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("marlet")
    parser.add_argument("app")
    parser.add_argument("work")
    parser.add_argument("kills", type=int)
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    app, data = Path(args.app), Path(args.work) / "data"
    config = app / "config.xml"
    port = str(free_port())
    caches = data / "Library/Caches"
    backups = data / "Documents/Backups"

    baseline = 0  # the last count IndexedDB is known to have committed
    outcomes = Counter()
    failures = []
    choice = "local"
    restarts = 0
    # The backups' counts (local storage, IndexedDB), while a restore is due.
    restored_from = None
    lags = []
    for kill in range(1, args.kills + 1):
        previous = choice
        # Mostly "local" (backups and restores); now and then "cloud", which moves the stores at
        # the next start (relocation) both ways.
        choice = "cloud" if rng.random() < 0.2 else "local"
        text = re.sub(r'name="BackupWebStorage" value="\w+"',
                      f'name="BackupWebStorage" value="{choice}"', config.read_text())
        config.write_text(text)
        # The web view's caches emptied: the next start that reads its saves has restored the
        # last completed backup (a start killed before that leaves the restore to the next).
        if restored_from is None and choice == "local" and previous == "local" and \
                rng.random() < 0.2:
            restored_from = (local_storage_count(backups / "localstorage.appdata.db"),
                             indexed_db_count(backups / "websqldbs.appdata.db"))
            if None in restored_from:
                restored_from = None
            else:
                shutil.rmtree(caches / "localstorage", ignore_errors=True)
                shutil.rmtree(caches / "databases", ignore_errors=True)
        emptied = restored_from is not None
        # Verbose: the framework's own lines too, where a copy's SQLite error would show.
        process = subprocess.Popen(
            [args.marlet, "run", str(app), "--headless", "--data-dir", str(data), "--port", port,
             "--timeout", "120", "--verbose"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
        # A third of the kills land in the start (relocation, restore, the web view starting),
        # the others while the page saves: up to 3 s after it has read its saves.
        during_start = rng.random() < 1 / 3
        deadline = time.monotonic() + (rng.uniform(0.2, 4.0) if during_start else 60)
        output = b""
        while time.monotonic() < deadline:
            ready, _, _ = select.select([process.stdout], [], [], max(0, deadline - time.monotonic()))
            if ready:
                chunk = os.read(process.stdout.fileno(), 65536)
                if not chunk:
                    break
                output += chunk
                if not during_start and b"SAVES found" in output and deadline - time.monotonic() > 3:
                    deadline = time.monotonic() + rng.uniform(0.0, 3.0)
        os.killpg(process.pid, signal.SIGKILL)
        output += process.stdout.read()
        process.wait()
        lines = output.decode(errors="replace").splitlines()

        found = next((l for l in lines if l.startswith("SAVES found ")), None)
        committed = [int(l.split()[2]) for l in lines if l.startswith("SAVES committed ")]
        problems = [l for l in lines if l.startswith("SAVES failed") or "SQLite" in l
                    or "already running" in l]
        if problems:
            failures.append(f"kill {kill}: {problems[0]}")
        if found is None:
            outcome = "killed before the page read its saves"
        else:
            restarts += 1
            local, indexed = (int(v) for v in found.split()[2:4])
            if restored_from is not None:
                # Each store at least as its own last completed backup held it. IndexedDB's
                # backup may be older than local storage's (a kill between the two copies keeps
                # the one before): its lag is reported.
                ok = local >= restored_from[0] and indexed >= restored_from[1]
                outcome = "restored from the backup" if ok else "older than the backup"
                lags.append(restored_from[0] - indexed)
            elif indexed == baseline:
                outcome = "its last committed save"
            elif indexed > baseline:
                # Committed, its line still on its way through the bridge when it was killed.
                outcome = "a save committed after its last line"
            else:
                outcome = "older than its last committed save"
            if outcome.startswith("older"):
                failures.append(f"kill {kill}: found {local} {indexed}, expected {baseline} "
                                f"(restored from {restored_from})")
            baseline = max([indexed] + committed)
            restored_from = None
        outcomes[outcome] += 1
        torn = torn_databases(data)
        if torn:
            failures.append(f"kill {kill}: torn: {'; '.join(torn)}")
        print(f"kill {kill}: {choice}{', caches emptied' if emptied else ''}: "
              f"{outcome}; committed up to {baseline}", flush=True)

    print(f"saves_crash: {args.kills} kills, {restarts} restarts that read their saves")
    for outcome, count in outcomes.most_common():
        print(f"saves_crash:   {count:4d}  {outcome}")
    if lags:
        print(f"saves_crash: after a restore, IndexedDB's count differs from local storage's "
              f"by {-max(lags)} to {-min(lags)} saves (each store's own last completed backup)")
    print(f"saves_crash: {len(failures)} failures")
    for failure in failures:
        print(f"saves_crash:   {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
