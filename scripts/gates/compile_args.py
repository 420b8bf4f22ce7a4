#!/usr/bin/python3
"""One file of compiler arguments per source named on standard input, for the
Windows compile check (scripts/gates/windows.sh): the Linux build's include
paths, defines and standard for that source; a source the Linux build does not
compile (Windows only) takes those of its nearest neighbour in the same tree.

Usage: compile_args.py ROOT COMPILE_COMMANDS_JSON OUT_FOLDER < sources
"""
import json, os, shlex, sys
root, database, out = sys.argv[1:4]
commands = {}
for entry in json.load(open(database)):
    arguments = entry.get("arguments") or shlex.split(entry["command"])
    kept, i = [], 0
    while i < len(arguments):
        argument = arguments[i]
        if argument in ("-I", "-isystem", "-D", "-include"):
            kept += arguments[i:i + 2]
            i += 2
            continue
        if argument.startswith(("-I", "-D", "-std=")):
            kept.append(argument)
        i += 1
    commands[os.path.normpath(os.path.join(entry["directory"], entry["file"]))] = kept
for number, source in enumerate(sys.stdin.read().split()):
    path = os.path.join(root, source)
    kept = commands.get(path)
    if kept is None:
        kept = commands[max(commands, key=lambda known: len(os.path.commonpath([known, path])))]
    with open(os.path.join(out, "%03d.args" % number), "w") as args:
        args.write("\n".join(shlex.quote(a) for a in kept + [path]) + "\n")
