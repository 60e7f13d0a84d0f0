#!/usr/bin/env python3
"""File checks of tools/killsave.sh: reads the display's home after a kill or a restart.

Reads requests from standard input, one a line, fields separated by tabs:
  reference HOME        remember the files of a cleanly started home
  files HOME            after a kill: every file whole and complete, nothing lost
  restart HOME LOG      after a restart: the files, the start's log, no leftovers
and answers each with one line per finding, "FAIL <kind>: <detail>" or
"NOTE <kind> <count>", then "DONE".
"""

import configparser
import json
import os
import re
import sys

SAVED = ("config.json", "headings.json", "config.ini")
# What a save killed before its rename leaves beside the file: QSaveFile's temporary copy.
LEFTOVER = re.compile(r"^(config\.json|headings\.json|config\.ini)\.[A-Za-z0-9]{6}$")
LOCK = "config.ini.lock"
REJECTED = ("config.json.rejected", "headings.json.rejected")
# Start-up lines that say a file could not be used and a built-in default took its place.
FALLBACK_LINES = (
    "Failed to load config",
    "Failed to load fallback config",
    "Loaded default channel headings.",
    "Could not find settings from previous boot.",
    "Kept the rejected",
)
# Start-up lines that say each file was read.
LOADED_LINES = ("Loaded previous settings from INI.", "Loaded saved channel headings.")


def fail(kind, detail):
    print(f"FAIL {kind}: {detail}")


def note(kind, count):
    print(f"NOTE {kind} {count}")


def read_json(path, name):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        fail("missing", name)
        return None
    if not data:
        fail("empty", name)
        return None
    try:
        return json.loads(data)
    except (ValueError, UnicodeDecodeError) as error:
        fail("unparsable", f"{name}: {error}")
        return None


def read_ini(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        fail("missing", "config.ini")
        return None
    if not data:
        fail("empty", "config.ini")
        return None
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    try:
        parser.read_string(data.decode("utf-8"))
    except (configparser.Error, UnicodeDecodeError) as error:
        fail("unparsable", f"config.ini: {error}")
        return None
    return {f"{section}/{key}": value for section in parser.sections() for key, value in parser[section].items()}


def without_page(config):
    # The page the display shows is the one thing the storm changes in the pages file.
    return {key: value for key, value in config.items() if key != "activepage"}


def channel_numbers(headings):
    channels = headings.get("channels") if isinstance(headings, dict) else None
    if isinstance(channels, dict):
        return set(channels)
    if isinstance(channels, list):
        return {str(entry.get("channel", index)) if isinstance(entry, dict) else str(index)
                for index, entry in enumerate(channels)}
    return None


def rejected_state(home):
    state = {}
    for name in REJECTED:
        path = os.path.join(home, name)
        if os.path.exists(path):
            stat = os.stat(path)
            state[name] = [stat.st_size, stat.st_mtime_ns]
    return state


def check_files(home, state):
    config = read_json(os.path.join(home, "config.json"), "config.json")
    if config is not None:
        if not isinstance(config, dict):
            fail("incomplete", "config.json is not an object")
        elif without_page(config) != state["config"]:
            changed = sorted(k for k in set(config) | set(state["config"])
                             if k != "activepage" and config.get(k) != state["config"].get(k))
            fail("config.json changed", "not the user's pages: " + ", ".join(changed))

    headings = read_json(os.path.join(home, "headings.json"), "headings.json")
    if headings is not None:
        numbers = channel_numbers(headings)
        if numbers is None:
            fail("incomplete", "headings.json has no channel table")
        elif not set(state["channels"]) <= numbers:
            fail("incomplete", f"headings.json lost {len(set(state['channels']) - numbers)} channels")

    settings = read_ini(os.path.join(home, "config.ini"))
    if settings is not None:
        lost = set(state["settings"]) - set(settings)
        if lost:
            fail("setting lost", "config.ini: " + ", ".join(sorted(lost)))
        # A key once written must stay; a lost one is reported once.
        state["settings"] = sorted(settings)

    leftovers = [name for name in os.listdir(home) if LEFTOVER.match(name)]
    return leftovers, os.path.exists(os.path.join(home, LOCK))


def reference(home):
    config = read_json(os.path.join(home, "config.json"), "config.json")
    headings = read_json(os.path.join(home, "headings.json"), "headings.json")
    settings = read_ini(os.path.join(home, "config.ini"))
    if config is None or headings is None or settings is None:
        return None
    return {
        "config": without_page(config),
        "channels": sorted(channel_numbers(headings) or []),
        "settings": sorted(settings),
        "rejected": rejected_state(home),
    }


def after_kill(home, state):
    leftovers, locked = check_files(home, state)
    note("leftovers", len(leftovers))
    note("locks", int(locked))


def after_restart(home, state, log_path):
    leftovers, locked = check_files(home, state)
    for name in leftovers:
        fail("leftover after restart", name)
    if locked:
        fail("lock after restart", LOCK)
    rejected = rejected_state(home)
    for name, value in rejected.items():
        if state["rejected"].get(name) != value:
            fail("rejected at start", name)
    state["rejected"] = rejected
    with open(log_path, "rb") as f:
        log = f.read().decode("utf-8", "replace")
    for line in FALLBACK_LINES:
        if line in log:
            fail("fallback at start", line)
    for line in LOADED_LINES:
        if line not in log:
            fail("not loaded at start", line)


def main():
    # One process for the whole run: a Python start costs more than a check.
    state = None
    for request in sys.stdin:
        mode, home, *rest = request.rstrip("\n").split("\t")
        try:
            if mode == "reference":
                state = reference(home)
            elif state is None:
                fail("checker", "no reference")
            elif mode == "files":
                after_kill(home, state)
            elif mode == "restart":
                after_restart(home, state, rest[0])
            else:
                fail("checker", f"unknown request {mode}")
        except (OSError, ValueError, KeyError, TypeError) as error:
            fail("checker", repr(error))
        print("DONE", flush=True)


if __name__ == "__main__":
    main()
