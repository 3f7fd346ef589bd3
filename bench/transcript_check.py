"""Checks a table's output line by line, as it comes, against the rules
every run keeps:

  - every line is "Philosopher #<i>" and one of the four status suffixes,
    with 0 <= i < n written in decimal without leading zeros;
  - each philosopher's lines run thinking, hungry, eating, closing,
    thinking, ... starting with thinking;
  - two neighbours are never eating at the same time: between a
    philosopher's eating line and its closing line it holds both forks, so
    neither neighbour may write its own eating line then.

It keeps one byte of state per philosopher, so it can follow a table of
tens of thousands for as long as it runs.
"""

NOTHING, THINKING, HUNGRY, EATING, CLOSING = range(5)
PREFIX = b"Philosopher #"
# The state each state may be followed by.
NEXT = {NOTHING: THINKING, THINKING: HUNGRY, HUNGRY: EATING,
        EATING: CLOSING, CLOSING: THINKING}
NAMES = {NOTHING: "no line yet", THINKING: "thinking", HUNGRY: "hungry",
         EATING: "eating", CLOSING: "closing"}
KEPT_VIOLATIONS = 20


class TranscriptCheck:
    def __init__(self, count, closing_suffix):
        self.count = count
        self.suffixes = {b" is thinking.": THINKING, b" is hungry.": HUNGRY,
                         b" is eating.": EATING,
                         closing_suffix.encode(): CLOSING}
        self.state = bytearray(count)
        self.lines = 0
        self.meals = 0
        self.violations = 0
        self.examples = []

    def feed(self, text):
        """Takes whole lines (bytes, each ending in a newline)."""
        for line in text.split(b"\n")[:-1]:
            self.check(line)

    def check(self, line):
        self.lines += 1
        parsed = self._parse(line)
        if parsed is None:
            self._violation(f"line {self.lines}: not a status line: {line!r}")
            return
        index, state = parsed
        before = self.state[index]
        if NEXT[before] != state:
            self._violation(f"line {self.lines}: philosopher {index} went from "
                            f"{NAMES[before]} to {NAMES[state]}")
        if state == EATING:
            self.meals += 1
            for neighbour in ((index - 1) % self.count,
                              (index + 1) % self.count):
                if neighbour != index and self.state[neighbour] == EATING:
                    self._violation(f"line {self.lines}: philosopher {index} "
                                    f"eats while neighbour {neighbour} eats")
        self.state[index] = state

    def _parse(self, line):
        if not line.startswith(PREFIX):
            return None
        space = line.find(b" ", len(PREFIX))
        digits = line[len(PREFIX):space] if space > 0 else b""
        state = self.suffixes.get(line[space:]) if space > 0 else None
        if (state is None or not digits.isdigit()
                or (len(digits) > 1 and digits[0:1] == b"0")):
            return None
        index = int(digits)
        return (index, state) if index < self.count else None

    def _violation(self, text):
        self.violations += 1
        if len(self.examples) < KEPT_VIOLATIONS:
            self.examples.append(text)

    def philosophers_heard(self):
        return self.count - self.state.count(NOTHING)
