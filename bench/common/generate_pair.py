#!/usr/bin/env python3
"""Writes a deterministic OLD/NEW pair of folders shaped like an application
update: source-like text, executables and data files; in NEW most files are
unchanged, some edited in place (insertions, deletions, changed bytes), some
moved or copied, some new, some removed, plus a few empty files and folders.

Usage: generate_pair.py OLD_DIR NEW_DIR
"""
import os
import random
import sys

WORDS = ("function return const let var if else for while class extends import export from "
         "this new null undefined true false async await try catch throw typeof interface type "
         "string number boolean object array value index length result error options config").split()


def text_blob(rng, size):
    out = []
    total = 0
    while total < size:
        line = " " * (2 * rng.randint(0, 4)) + " ".join(rng.choice(WORDS) for _ in range(rng.randint(2, 12)))
        line += rng.choice([";", " {", "}", ",", ""]) + "\n"
        out.append(line)
        total += len(line)
    return "".join(out).encode()[:size]


def binary_blob(rng, size):
    # Machine-code-like: repeated instruction patterns, tables and padding.
    patterns = [bytes(rng.getrandbits(8) for _ in range(rng.randint(2, 7))) for _ in range(64)]
    out = bytearray()
    while len(out) < size:
        kind = rng.random()
        if kind < 0.7:
            out += rng.choice(patterns) + rng.getrandbits(32).to_bytes(4, "little")
        elif kind < 0.85:
            out += bytes(rng.randint(16, 256))
        else:
            out += bytes(rng.getrandbits(8) for _ in range(rng.randint(8, 64)))
    return bytes(out[:size])


def edit(rng, data):
    data = bytearray(data)
    for _ in range(rng.randint(1, 8)):
        if not data:
            break
        at = rng.randrange(len(data))
        kind = rng.random()
        if kind < 0.4:
            data[at:at] = bytes(rng.getrandbits(8) for _ in range(rng.randint(1, 2000)))
        elif kind < 0.7:
            del data[at:at + rng.randint(1, 2000)]
        else:
            for i in range(at, min(len(data), at + rng.randint(1, 64))):
                data[i] = rng.getrandbits(8)
    return bytes(data)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    old_dir, new_dir = sys.argv[1], sys.argv[2]
    rng = random.Random(20240607)
    files = {}
    for i in range(600):
        folder = "/".join(f"d{rng.randint(0, 9)}" for _ in range(rng.randint(0, 3)))
        if rng.random() < 0.75:
            name, data = f"m{i}.js", text_blob(rng, int(rng.lognormvariate(9, 1.3)) + 1)
        else:
            name, data = f"b{i}.bin", binary_blob(rng, int(rng.lognormvariate(11, 1.4)) + 1)
        files[os.path.join(folder, name)] = data
    files["bin/app.exe"] = binary_blob(rng, 12 * 1024 * 1024)
    for path, data in files.items():
        write(os.path.join(old_dir, path), data)

    new_files = {}
    for path, data in files.items():
        roll = rng.random()
        if roll < 0.60:
            new_files[path] = data
        elif roll < 0.85:
            new_files[path] = edit(rng, data)
        elif roll < 0.90:
            new_files["moved/" + os.path.basename(path)] = data
        elif roll < 0.95:
            pass  # removed
        else:
            new_files[path] = data
            new_files["copies/" + os.path.basename(path)] = data
    new_files["bin/app.exe"] = edit(rng, files["bin/app.exe"])
    for i in range(60):
        new_files[f"added/n{i}.js"] = text_blob(rng, int(rng.lognormvariate(9, 1.2)) + 1)
    for i in range(5):
        new_files[f"empty/e{i}.txt"] = b""
    for path, data in new_files.items():
        write(os.path.join(new_dir, path), data)
    for i in range(3):
        os.makedirs(os.path.join(new_dir, f"cache/slot{i}"), exist_ok=True)
    print(f"generated {len(files)} OLD and {len(new_files)} NEW files in {old_dir} and {new_dir}")


if __name__ == "__main__":
    main()
