"""What a run of a glibc loader in trace mode (LD_TRACE_LOADED_OBJECTS,
with LD_VERBOSE, LD_DEBUG=libs,files or LD_WARN and LD_BIND_NOW) said: the
libraries it found and did not find, the versions it resolved, the files it
tried for each name, who needed each, and its complaints, by kind."""

import re

DEBUG = re.compile(r"^\s*\d+:\s?(.*)$")
VERSION = re.compile(r"^(?:[^:]+: )?(?P<library>[^: ]+): version [`'](?P<version>[^']+)' "
                     r"not found \(required by (?P<by>[^)]+)\)$")
FATAL = re.compile(r"^[^:]+: error while loading shared libraries: (?P<what>.*)$")
SYMBOL = re.compile(r"^undefined symbol: (?P<symbol>\S+)\s+\((?P<by>[^)]+)\)$")


class Trace:
    """What one run of the loader said."""

    def __init__(self, stdout, stderr):
        self.found, self.missing, self.versions = {}, [], 0
        self.tried, self.needed_by = {}, {}
        self.version_errors, self.symbols, self.other = [], [], []
        searching = None
        for line in stdout.splitlines():
            match = re.match(r"^\t(\S+) => not found$", line)
            if match:
                self.missing.append(match.group(1))
                continue
            match = re.match(r"^\t(\S+) => (\S+) \(0x[0-9a-f]+\)$", line)
            if match:
                self.found[match.group(1)] = match.group(2)
                continue
            if re.match(r"^\t\t\S+ \([^)]+\) => /", line):
                self.versions += 1
                continue
            if re.match(r"^\t\t\S+ \([^)]+\) => not found$", line):
                continue  # the library's own line says so
            self._complaint(line)
        for line in stderr.splitlines():
            match = DEBUG.match(line)
            if not match:
                self._complaint(line)
                continue
            text = match.group(1).strip()
            found = re.match(r"^file=(\S+) \[\d+\];\s+needed by (\S+)", text)
            if found:
                self.needed_by.setdefault(found.group(1), found.group(2))
            found = re.match(r"^find library=(\S+) \[\d+\]; searching", text)
            if found:
                searching = found.group(1)
            found = re.match(r"^trying file=(\S+)", text)
            if found and searching:
                self.tried.setdefault(searching, []).append(found.group(1))

    def _complaint(self, line):
        if not line.strip() or line.strip() == "Version information:" or re.match(r"^\t\S+:$", line) \
                or re.match(r"^\t\S+ \(0x[0-9a-f]+\)$", line):
            return
        for pattern, into in ((VERSION, self.version_errors), (SYMBOL, self.symbols)):
            match = pattern.match(line.strip())
            if match:
                into.append(match.groupdict())
                return
        match = FATAL.match(line.strip())
        self.other.append(match.group("what") if match else line.strip())
