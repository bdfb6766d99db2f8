"""Pairs of small machines in the narrow BLIF that fsmfuse has always read,
written in every lexical form its scanner and grammar take: what the
compatibility check feeds to the program.

A pair comes from one seed and is the same on every machine and Python
version (the generator has its own random numbers), so only the seeds and
the expected results need to be kept.

The machines are built first (inputs, outputs, latches, covers over names
that the two machines share, so that wires, outputs both drive and loops
occur), then written with the decorations the reader has always taken:

- characters that no token takes (digits 2 to 9, punctuation, bytes from
  128 up, form feeds, vertical tabs and lone carriage returns between
  words) on the .model line before and after the name, on latch lines
  after the two names, inside, before and after cover rows, on the .end
  line, on a line before .model and after .end;
- directives glued to the word after them (.modelm, .namesy);
- line continuations: a lone backslash, several in a row, one that ends a
  word, in header lines, on .names lines and inside cover rows;
- blank lines, lines of blanks, carriage-return line ends, comments on
  lines of their own, after rows and after names;
- off-set covers, covers without rows, constant covers, and now and then a
  loop through the wires or inside one machine.
"""

MASK = (1 << 64) - 1

# Characters that the scanner echoes because no rule takes them. The
# backslash, "#", ".", blanks and line ends have rules of their own.
ECHOED = b"23456789!\"$%&'()*+,/:;<=>?[]^`{|}~" + bytes(range(0x80, 0x100, 7))

IDENT_START = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_@"
IDENT_REST = IDENT_START + b"0123456789"

# Names both machines may use, so that the merge wires some of them.
SHARED = [b"req", b"ack", b"d0", b"d1", b"busy", b"x_1", b"@t", b"Go", b"v9", b"q_out",
          b"sel", b"en", b"z"]


class Random:
    """splitmix64: the same numbers everywhere."""

    def __init__(self, seed):
        self.state = seed & MASK

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n if n > 0 else 0

    def chance(self, percent):
        return self.below(100) < percent

    def pick(self, items):
        return items[self.below(len(items))]

    def sample(self, items, k):
        items = list(items)
        out = []
        while items and len(out) < k:
            out.append(items.pop(self.below(len(items))))
        return out


def identifier(rng, prefix=b""):
    n = rng.below(5)
    word = prefix or bytes([rng.pick(IDENT_START)])
    for _ in range(n):
        word += bytes([rng.pick(IDENT_REST)])
    return word


def echoed_word(rng):
    return bytes(rng.pick(ECHOED) for _ in range(1 + rng.below(4)))


class Machine:
    def __init__(self):
        self.name = b""
        self.inputs = []
        self.outputs = []
        self.latches = []  # (next state, state, initial value)
        self.covers = []  # (names, rows, output column)


def build_machine(rng, tag, shared_in, shared_out, both):
    """One machine: its inputs and outputs partly from the shared names.
    Outputs that both machines drive (`both`) are read back now and then
    only: the merge ORs them, and where a machine reads one it reads its
    own value."""
    read_back = rng.chance(15)
    m = Machine()
    m.name = identifier(rng, b"m" + tag)
    m.inputs = list(shared_in)
    for _ in range(rng.below(3)):
        m.inputs.append(identifier(rng, b"i" + tag))
    m.outputs = list(shared_out)
    for _ in range(rng.below(2)):
        m.outputs.append(identifier(rng, b"o" + tag))
    m.inputs = dedupe(m.inputs)
    m.outputs = [o for o in dedupe(m.outputs) if o not in m.inputs]
    if not m.outputs and rng.chance(80):
        m.outputs.append(identifier(rng, b"y" + tag))

    readable = list(m.inputs)
    defined = set(m.inputs)
    # Latches: the state is readable from the start; its next state is
    # defined by a cover below (or is an input or an output).
    for k in range(rng.below(4)):
        if m.outputs and rng.chance(25):
            state = m.outputs[rng.below(len(m.outputs))]
            if state in defined:
                state = identifier(rng, b"s" + tag + str(k).encode())
        else:
            state = identifier(rng, b"s" + tag + str(k).encode())
        if state in defined:
            continue
        if m.inputs and rng.chance(15):
            nxt = rng.pick(m.inputs)
        else:
            nxt = identifier(rng, b"n" + tag + str(k).encode())
        m.latches.append((nxt, state, rng.pick([b"0", b"1"])))
        defined.add(state)
        if read_back or state not in both:
            readable.append(state)

    to_define = [n for n, _, _ in m.latches if n not in defined]
    to_define += [o for o in m.outputs if o not in defined]
    locals_ = [identifier(rng, b"t" + tag + str(k).encode()) for k in range(rng.below(4))]
    order = dedupe(locals_ + to_define)
    for name in order:
        if name in defined:
            continue
        fanins = rng.sample([r for r in readable if r != name], rng.below(4))
        # Now and then a cover reads a signal defined later: a loop when
        # that one reads back.
        if order and rng.chance(6):
            later = rng.pick(order)
            if later != name and later not in fanins and (read_back or later not in both):
                fanins.append(later)
        m.covers.append((fanins + [name], cover_rows(rng, len(fanins)), rng.chance(75)))
        defined.add(name)
        if read_back or name not in both:
            readable.append(name)
    # An output read back by another cover of the same machine.
    if m.outputs and rng.chance(20):
        out = rng.pick(m.outputs)
        extra = identifier(rng, b"r" + tag)
        if extra not in defined and (read_back or out not in both):
            m.covers.append(([out, extra], [[rng.pick(b"01")]], True))
            m.outputs.append(extra)
    return m


def cover_rows(rng, width):
    if width == 0:
        return [] if rng.chance(40) else [[]]
    rows = []
    for _ in range(rng.below(4)):
        rows.append([rng.pick(b"01-") for _ in range(width)])
    return rows


def dedupe(names):
    seen, out = set(), []
    for n in names:
        if n not in seen:
            seen.add(n)
            out.append(n)
    return out


class Writer:
    """Writes a machine with the decorations chosen for its file."""

    def __init__(self, rng):
        self.rng = rng
        r = rng
        # Each file has its own mix, so that plain files stay common too.
        self.crlf = r.chance(15)
        self.echo = r.chance(55)
        self.cont = r.chance(45)
        self.blank = r.chance(40)
        self.comment = r.chance(35)
        self.glue = r.chance(12)
        self.odd_blanks = r.chance(10)
        self.out = bytearray()

    def nl(self):
        r = self.rng
        if self.comment and r.chance(8):
            self.out += b" #" + echoed_word(r) + b" c"
        self.out += b"\r\n" if self.crlf else b"\n"
        if self.blank and r.chance(15):
            self.out += r.pick([b"\n", b"  \n", b"\t \n", b" \r\n", b"\n\n"])
        if self.comment and r.chance(10):
            self.out += b"# " + identifier(r) + b" " + echoed_word(r) + b"\n"

    def sep(self, odd=True):
        r = self.rng
        # On a .names line they would split the names apart: refused.
        if odd and self.odd_blanks and r.chance(10):
            # Blanks to the preparser, characters to echo to the scanner.
            return r.pick([b"\f", b"\v", b" \r ", b"\v "])
        return b" " if not r.chance(20) else r.pick([b"  ", b"\t", b" \t "])

    def echo_word(self, percent):
        if self.echo and self.rng.chance(percent):
            return self.sep() + echoed_word(self.rng)
        return b""

    def header_names(self, names):
        """Names of an .inputs or .outputs line, maybe over several lines."""
        r = self.rng
        for k, n in enumerate(names):
            if k and self.cont and r.chance(15):
                self.out += r.pick([b" \\", b" \\ \\", b"\\"])
                self.nl()
            self.out += self.sep() + n

    def names_line(self, names):
        r = self.rng
        if self.glue and r.chance(30):
            self.out += b".names" + names[0]
            rest = names[1:]
        else:
            self.out += b".names"
            rest = names
        for k, n in enumerate(rest):
            if self.cont and r.chance(12):
                form = r.below(3)
                if form == 0:
                    self.out += b" \\"
                elif form == 1:
                    self.out += b" \\ \\"
                elif k:
                    self.out += b"\\"  # ends the previous name
                else:
                    self.out += b" \\"
                self.nl()
            self.out += self.sep(False) + n

    def row(self, values, column):
        r = self.rng
        text = bytearray()
        if self.echo and r.chance(8):
            text += echoed_word(r)
        for k, v in enumerate(values):
            if k and r.chance(25):
                text += self.sep()
            if self.echo and r.chance(6):
                text += echoed_word(r)
            text.append(v)
            if self.cont and k + 1 < len(values) and r.chance(6):
                text += r.pick([b" \\", b"\\"])
                self.out += text
                self.nl()
                text = bytearray()
        if values:
            text += self.sep()
        text += b"1" if column else b"0"
        if self.echo and r.chance(8):
            text += self.sep() + echoed_word(r)
        self.out += text
        self.nl()

    def machine(self, m):
        r = self.rng
        if self.echo and r.chance(15):
            self.out += echoed_word(r)
            self.nl()
        if self.comment and r.chance(30):
            self.out += b"# generated " + echoed_word(r)
            self.out += b"\n"
        # The .model line.
        if self.glue and r.chance(40):
            self.out += b".model" + m.name
        else:
            self.out += b".model" + self.echo_word(20) + self.sep() + m.name
        self.out += self.echo_word(30)
        self.nl()
        if m.inputs:
            self.out += b".inputs"
            self.header_names(m.inputs)
            self.nl()
        if m.outputs:
            self.out += b".outputs"
            self.header_names(m.outputs)
            self.nl()
        body = [("latch", l) for l in m.latches] + [("cover", c) for c in m.covers]
        order = [body.pop(r.below(len(body))) for _ in range(len(body))]
        for kind, item in order:
            if kind == "latch":
                nxt, state, value = item
                self.out += b".latch" + self.sep() + nxt + self.sep() + state
                self.out += self.echo_word(10) + self.sep() + value + self.echo_word(15)
                self.nl()
            else:
                names, rows, column = item
                self.names_line(names)
                self.nl()
                for values in rows:
                    self.row(values, column)
        self.out += b".end" + self.echo_word(15)
        if r.chance(90):
            self.nl()
        if self.echo and r.chance(10):
            # After the .end line only what no token takes, with no line
            # end of its own: a second line end would be a token.
            self.out += echoed_word(r)
        return bytes(self.out)


def pair(seed):
    """The two files of pair `seed`, as bytes."""
    rng = Random(seed * 0x100000001B3 + 7)
    shared = rng.sample(SHARED, 2 + rng.below(6))
    # Which shared names each machine reads and drives: some are wired one
    # way or the other, some are inputs of both, some outputs of both.
    a_in, a_out, b_in, b_out = [], [], [], []
    for name in shared:
        role = rng.below(6)
        if role == 3 and rng.chance(50):
            role = rng.below(2)
        if role == 0:
            a_out.append(name), b_in.append(name)
        elif role == 1:
            b_out.append(name), a_in.append(name)
        elif role == 2:
            a_in.append(name), b_in.append(name)
        elif role == 3:
            a_out.append(name), b_out.append(name)
        elif role == 4:
            a_in.append(name)
        else:
            b_out.append(name)
    both = set(a_out) & set(b_out)
    a = build_machine(rng, b"a", a_in, a_out, both)
    b = build_machine(rng, b"b", b_in, b_out, both)
    return Writer(rng).machine(a), Writer(rng).machine(b)


if __name__ == "__main__":
    import sys

    seed = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    first, second = pair(seed)
    sys.stdout.buffer.write(first + b"%%\n" + second)
