"""The failures of a script of cases: each said on standard error as it is
found, the exit status at the end."""
import sys


class Report:
    def __init__(self, title):
        self.title = title
        self.failures = []

    def fail(self, case, message):
        self.failures.append(f"{case}: {message}")
        print(f"FAIL: {self.title}: {case}: {message}", file=sys.stderr, flush=True)

    def done(self, case):
        print(f"{self.title}: {case}: done", flush=True)

    def status(self):
        """0 and the line that says so when nothing failed, else 1."""
        if self.failures:
            return 1
        print(f"{self.title}: all checks passed")
        return 0
