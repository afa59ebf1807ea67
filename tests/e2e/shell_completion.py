"""The completion of clkbx as bash, zsh and fish each offer it, for a command
line typed up to the cursor, with the script loaded from a folder the shell
reads. Each function returns the sorted candidates of each line: values as
they would replace the word being completed after its "--name=", folders
without the "/" a shell adds."""

import os
import pty
import re
import select
import shlex
import signal
import subprocess
import time

TIMEOUT = 20.0


def line_of(words):
    """The command line typed up to the cursor whose words bash splits as
    words (at spaces, and "=" a word of its own)."""
    line = "clkbx"
    for before, word in zip(["clkbx"] + words, words):
        line += word if "=" in (before, word) else " " + word
    return line


def current_value(candidate, line):
    """A candidate without the "--name=" of the word being completed."""
    word = line.split(" ")[-1]
    if word.startswith("--") and "=" in word:
        prefix = word[:word.index("=") + 1]
        if candidate.startswith(prefix):
            candidate = candidate[len(prefix):]
    return candidate.rstrip("/") or candidate


def bash(loader, cases, cwd, env=None):
    """loader: bash code that loads the completion function _clkbx; cases:
    lists of words after the command's name, as bash splits them."""
    results = []
    for words in cases:
        script = "%s\nCOMP_WORDS=(%s)\nCOMP_CWORD=%d\n_clkbx\nprintf '%%s\\n' \"${COMPREPLY[@]}\"\n" % (
            loader, " ".join(shlex.quote(w) for w in ["clkbx"] + words), len(words))
        result = subprocess.run(["bash", "--norc", "--noprofile", "-c", script], capture_output=True, text=True,
                                cwd=cwd, env=env)
        if result.returncode != 0 or result.stderr:
            raise AssertionError("bash failed (%d): %s" % (result.returncode, result.stderr))
        results.append(sorted(c for c in result.stdout.split("\n") if c))
    return results


def fish(program_dir, lines, cwd, home, data_dir=None, completion_dir=None):
    """fish with the clkbx command on PATH (it loads a command's completion
    only when the command exists), reading its completion from the
    fish/vendor_completions.d of data_dir, the first of its data folders, or
    else from completion_dir put first in its fish_complete_path."""
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"),
               PATH=program_dir + ":" + os.environ.get("PATH", "/usr/bin:/bin"))
    script = ""
    if data_dir:
        env["XDG_DATA_DIRS"] = data_dir + ":/usr/share"
    if completion_dir:
        script = "set -p fish_complete_path %s\n" % shlex.quote(completion_dir)
    script += "".join("echo '@@'; complete -C %s\n" % shlex.quote(line) for line in lines)
    result = subprocess.run(["fish", "-c", script], capture_output=True, text=True, cwd=cwd, env=env)
    if result.returncode != 0 or result.stderr:
        raise AssertionError("fish failed (%d): %s" % (result.returncode, result.stderr))
    results = []
    for row in result.stdout.split("\n"):
        if row == "@@":
            results.append([])
        elif row:
            results[-1].append(current_value(row.split("\t")[0], lines[len(results) - 1]))
    return [sorted(found) for found in results]


# An interactive zsh's start: compinit loads completion functions from the
# folders of $fpath (first the one given); compadd, which every completion
# calls to offer its candidates, notes them in a file too; Tab completes the
# line, then the file "done" says so and the line is cleared for the next.
ZSHRC = r"""
PS1='> '
fpath=(%(fpath)s $fpath)
autoload -Uz compinit && compinit -u -d %(dump)s
compadd() {
  local -a offered
  local -i end=${@[(i)--]}
  if [[ " ${@[1,end-1]} " == *" -"[OAD]* ]]; then
    builtin compadd "$@"
    return
  fi
  builtin compadd -O offered "$@"
  (( $#offered )) && print -rl -- $offered >> %(found)s
  builtin compadd "$@"
}
_test_complete() {
  : > %(found)s
  zle complete-word
  BUFFER=''
  print -n > %(done)s
}
zle -N _test_complete
bindkey '^I' _test_complete
"""


def zsh(fpath, lines, cwd, home):
    """An interactive zsh on a terminal of its own, with fpath before its own
    folders; each line is typed and completed with Tab."""
    found, done = os.path.join(home, "found"), os.path.join(home, "done")
    with open(os.path.join(home, ".zshrc"), "w") as f:
        f.write(ZSHRC % {"fpath": shlex.quote(fpath), "dump": shlex.quote(os.path.join(home, "zcompdump")),
                         "found": shlex.quote(found), "done": shlex.quote(done)})
    env = dict(os.environ, HOME=home, ZDOTDIR=home, TERM="dumb")
    pid, terminal = pty.fork()
    if pid == 0:
        try:
            os.chdir(cwd)
            os.execvpe("zsh", ["zsh", "-i"], env)
        finally:
            os._exit(127)
    results = []
    try:
        for line in lines:
            if os.path.exists(done):
                os.unlink(done)
            os.write(terminal, line.encode() + b"\t")
            deadline = time.monotonic() + TIMEOUT
            while not os.path.exists(done):
                if time.monotonic() > deadline:
                    raise AssertionError("zsh did not complete %r" % line)
                # What zsh writes is read, so that it never waits on a full terminal.
                if select.select([terminal], [], [], 0.05)[0]:
                    os.read(terminal, 65536)
            with open(found) as f:
                # File names come quoted as they would be typed.
                offered = [re.sub(r"\\(.)", r"\1", c) for c in f.read().split("\n") if c]
            results.append(sorted(current_value(c, line) for c in offered))
    finally:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(terminal)
    return results
