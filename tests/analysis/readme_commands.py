"""Runs the README's commands as a reader would, and checks the output the README shows.

    readme_commands.py README SOURCE_DIR BUILD_DIR WORK_DIR

The fenced blocks whose info string is "sh runnable" run in README order, in one bash session with
-e and pipefail, in WORK_DIR set up like a clone after `make example` (build/, analysis/, workflow/ and
a copy of examples/). An "output" block shows what the runnable block before it prints (standard
output and error together): a line "..." stands for any number of lines and "..." inside a line for
any text; everything else must match line for line. `xdg-open` is replaced by a check that its file
is a PNG image. Exits 77 (skipped) when a tool that the commands need is missing.
"""

import os
import re
import shutil
import subprocess
import sys


def skip(what):
    print(f"SKIPPED: {what} is not installed")
    sys.exit(77)


def fail(message):
    print(f"FAILED: {message}", file=sys.stderr)
    sys.exit(1)


def blocks(readme):
    """The runnable blocks, each with the text of the output blocks that follow it."""
    found = []
    fence = None
    for line in open(readme, encoding="utf-8"):
        line = line.rstrip("\n")
        if fence is None:
            if line.startswith("```"):
                fence = line[3:].split()
                body = []
        elif line == "```":
            if fence == ["sh", "runnable"]:
                found.append({"commands": body, "expected": []})
            elif fence == ["output"]:
                if not found:
                    fail("an output block comes before any runnable block")
                found[-1]["expected"] += body
            fence = None
        else:
            body.append(line)
    return found


def pattern(expected):
    parts = []
    for line in expected:
        if line == "...":
            parts.append(r"(?:[^\n]*\n)*?")
        else:
            parts.append(".*".join(re.escape(piece) for piece in line.split("...")) + r"\n")
    return re.compile("".join(parts))


def main():
    readme, source, build, work = sys.argv[1:5]
    for tool in ("Rscript", "plink1.9", "snakemake", "column", "awk"):
        if shutil.which(tool) is None:
            skip(tool)
    packages = 'quit(status = !all(sapply(c("survival", "snpStats"), requireNamespace, quietly = TRUE)))'
    if subprocess.run(["Rscript", "-e", packages], capture_output=True).returncode != 0:
        skip("the R package survival or snpStats (r-cran-survival, r-bioc-snpstats)")
    if subprocess.run(["/usr/bin/python3", "-c", "import numpy"], capture_output=True).returncode != 0:
        skip("Python 3 with numpy (python3-numpy)")

    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "stubs"))
    os.symlink(os.path.abspath(build), os.path.join(work, "build"))
    for folder in ("analysis", "workflow"):
        os.symlink(os.path.join(source, folder), os.path.join(work, folder))
    shutil.copytree(os.path.join(source, "examples"), os.path.join(work, "examples"),
                    ignore=shutil.ignore_patterns("out"))
    os.makedirs(os.path.join(work, "examples", "out"))
    opener = os.path.join(work, "stubs", "xdg-open")
    with open(opener, "w") as stub:
        stub.write('#!/bin/sh\nhead -c 8 "$1" | od -An -c | grep -q "P   N   G" '
                   '|| { echo "xdg-open: $1 is no PNG image"; exit 1; }\n')
    os.chmod(opener, 0o755)

    found = blocks(readme)
    if not found:
        fail(f"{readme} has no runnable block")
    script = ["set -eo pipefail"]
    for k, block in enumerate(found):
        name = os.path.join(work, f"block{k + 1}")
        with open(name + ".sh", "w") as commands:
            commands.write("\n".join(block["commands"]) + "\n")
        script.append(f"source {name}.sh > {name}.out 2>&1")
        script.append(f"echo {k + 1} > {work}/blocks_done")
    env = dict(os.environ, PATH=os.path.join(work, "stubs") + os.pathsep + os.environ["PATH"])
    status = subprocess.run(["bash", "-c", "\n".join(script)], cwd=work, env=env).returncode

    done_file = os.path.join(work, "blocks_done")
    done = int(open(done_file).read()) if os.path.exists(done_file) else 0
    for k, block in enumerate(found[:done + 1]):
        out_file = os.path.join(work, f"block{k + 1}.out")
        output = open(out_file).read() if os.path.exists(out_file) else ""
        shown = "\n".join("    " + line for line in block["commands"])
        if k == done:
            fail(f"this README block ended with status {status}:\n{shown}\nIt printed:\n{output}")
        if block["expected"] and not pattern(block["expected"]).fullmatch(output):
            expected = "\n".join(block["expected"])
            fail(f"this README block:\n{shown}\nprinted:\n{output}\nand not, as the README shows:\n{expected}")
    print(f"PASSED: the README's {len(found)} runnable blocks ran and printed what it shows")


main()
