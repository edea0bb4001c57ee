#!/usr/bin/env python3
"""Runs the Linux xktcut-batch and the Windows xktcut-batch.exe (under Wine) on the same
captures and existing outputs, and fails unless both leave the same files with the same
bytes, the same exit status and the same report.

The captures: the sample, and random ones cut from the sample's lines with random line
ends (CR LF, CR, LF), NUL and high bytes, and sometimes a Ctrl-Z. Outputs that exist
beforehand are part of the cases: empty ones, ones ending in Ctrl-Z (within the last 128
bytes and before them). One run uses a settings file whose output names are Windows-1250.

usage: compare-windows-batch.py LINUX_BATCH WINDOWS_EXE WINE WORK_DIR SAMPLE [CASES]
"""
import filecmp
import os
import random
import shutil
import subprocess
import sys

OUTPUTS = ["REGISTR.TXT", "UE_RAM.NVR", "UE_RAM.TXT"]


def random_capture(rng, sample_lines):
    out = bytearray()
    for _ in range(rng.randint(1, 6)):
        start = rng.randrange(len(sample_lines))
        for line in sample_lines[start:start + rng.randint(1, 80)]:
            line = bytearray(line)
            if rng.random() < 0.05:
                line[rng.randrange(len(line) + 1):0] = bytes([rng.choice([0x00, 0x8A, 0x9D, 0xFD, 0xF9, 0x0A])])
            out += line + rng.choice([b"\r\n", b"\r\n", b"\r\n", b"\r", b"\n"])
    if rng.random() < 0.2:
        out += b"\x1a" + b"after the end\r\n"
    return bytes(out)


def existing_output(rng):
    kind = rng.choice(["none", "none", "empty", "text", "ctrlz-tail", "ctrlz-early"])
    text = b"".join(b"old line %d\r\n" % i for i in range(rng.randint(1, 20)))
    return {
        "none": None,
        "empty": b"",
        "text": text,
        "ctrlz-tail": text + b"\x1a\x1a",           # cut by the trim
        "ctrlz-early": b"\x1a" + b"x" * 200 + text,  # more than 128 bytes before the end: kept
    }[kind]


def make_cases(root, sample, cases):
    rng = random.Random(20261217)
    sample_bytes = open(sample, "rb").read()
    sample_lines = [l for l in sample_bytes.replace(b"\r\n", b"\r").split(b"\r")]
    names = []
    for i in range(cases + 2):
        d = os.path.join(root, "case%02d" % i)
        os.makedirs(d)
        if i == 0:
            capture = sample_bytes                      # the sample, no outputs yet
        elif i == 1:
            capture = sample_bytes                      # the sample over existing outputs
            for name, content in zip(OUTPUTS, [b"old\r\n\x1a", b"", b"\x1a" + b"y" * 300]):
                open(os.path.join(d, name), "wb").write(content)
        else:
            capture = random_capture(rng, sample_lines)
            for name in OUTPUTS:
                content = existing_output(rng)
                if content is not None:
                    open(os.path.join(d, name), "wb").write(content)
        open(os.path.join(d, "in.xkt"), "wb").write(capture)
        names.append("case%02d/in.xkt" % i)
    # Output names in Windows-1250, converted to UTF-8 on both systems.
    with open(os.path.join(root, "czech.ini"), "wb") as f:
        f.write(b"[ValueSave]\r\nEdit3_Text=V\xfdpis registr\xf9.TXT\r\nEdit6_Text=\x8at\x9dastn\xfd.NVR\r\n")
    return names


def run(command, cwd):
    r = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
    return r.returncode, r.stdout, r.stderr


def same_trees(a, b):
    differences = []
    for dirpath, dirnames, filenames in os.walk(a):
        rel = os.path.relpath(dirpath, a)
        other = os.path.join(b, rel)
        theirs = sorted(os.listdir(other))
        if sorted(dirnames + filenames) != theirs:
            differences.append("%s: %s against %s" % (rel, sorted(dirnames + filenames), theirs))
        for name in filenames:
            if not filecmp.cmp(os.path.join(dirpath, name), os.path.join(other, name), shallow=False):
                differences.append(os.path.join(rel, name))
    return differences


def main():
    linux_batch, windows_exe, wine, work, sample = sys.argv[1:6]
    cases = int(sys.argv[6]) if len(sys.argv) > 6 else 40
    shutil.rmtree(work, ignore_errors=True)
    base = os.path.join(work, "cases")
    os.makedirs(base)
    inputs = make_cases(base, sample, cases)
    trees = {}
    for side in ("linux", "windows"):
        trees[side] = os.path.join(work, side)
        shutil.copytree(base, trees[side])
    runs = [["--defaults"] + inputs, ["-s", "czech.ini"] + inputs[:6]]
    failures = []
    for args in runs:
        linux = run([linux_batch] + args, trees["linux"])
        windows = run([wine, windows_exe] + args, trees["windows"])
        if linux[0] != windows[0]:
            failures.append("exit status %d on Linux, %d under Wine (%s)" % (linux[0], windows[0], args[0]))
        if linux[1:] != windows[1:]:
            failures.append("reports differ (%s):\n%s\n--- under Wine:\n%s" % (
                args[0], linux[2].decode(errors="replace"), windows[2].decode(errors="replace")))
    failures += same_trees(trees["linux"], trees["windows"])
    if failures:
        print("Linux and Windows differ:\n  " + "\n  ".join(failures))
        return 1
    files = sum(len(f) for _, _, f in os.walk(trees["linux"]))
    print("Linux and Windows agree: %d captures, %d files, byte for byte" % (len(inputs), files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
