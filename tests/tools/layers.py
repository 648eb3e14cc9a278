#!/usr/bin/env python3
"""The layers, bottom to top: util, measure, exchange, app. A file may include
headers of its own layer and the ones below, never above; and only the
platform layer (util/platform_*.cpp) and the dialog views (app/dialog/) may
include system or toolkit headers.

    layers.py SOURCE_DIR      exit status 1 and a list of the faults when any
"""
import os
import re
import sys

LAYERS = ["util", "measure", "exchange", "app"]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def may_use_system_headers(path):
    return (path.startswith("util/platform_") and path.endswith(".cpp")) or path.startswith("app/dialog/")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    faults = []
    for layer in LAYERS:
        for folder, _, files in os.walk(os.path.join(root, layer)):
            for name in files:
                if not name.endswith((".h", ".cpp", ".inc")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                text = open(os.path.join(folder, name), encoding="utf-8").read()
                for kind, header in INCLUDE.findall(text):
                    if kind == '"':
                        top = header.split("/")[0]
                        if top in LAYERS and LAYERS.index(top) > LAYERS.index(layer):
                            faults.append(f"{path}: includes {header}, a layer above {layer}/")
                        elif top not in LAYERS and "/" in header:
                            faults.append(f"{path}: includes {header}, outside the layers")
                    elif ("." in header or "/" in header or header[:1] == "Q") and not may_use_system_headers(path):
                        faults.append(f"{path}: includes <{header}>; system calls belong in util/platform*")
    for f in faults:
        print(f)
    if not faults:
        print("every include goes down the layers")
    return 1 if faults else 0


sys.exit(main())
