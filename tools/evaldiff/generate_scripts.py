#!/usr/bin/env python3
"""Writes random but deterministic scripts of the expression language for the
differential check (tools/evaldiff/compare_builds.py), which runs each one
through two builds of morwick-eval and compares what they print.

Usage: tools/evaldiff/generate_scripts.py OUT_DIR [COUNT] [SEED]
  Writes OUT_DIR/NNNNN.txt (COUNT scripts, default 3000; seed default 1),
  then COUNT / 10 scripts more of the kind "numbers" (code on plain
  numbers), and OUT_DIR/index.tsv: one line per script with its file name,
  its kind and the number of statements between suspensions for
  morwick-eval's --resume-every mode. The same seed and count give the same
  files, and the first COUNT do not depend on the number scripts.

Every script records what it computes in the global array "out" and ends
with "out", so the printed result shows every step; some end in an error on
purpose (its code and position are compared). Nothing depends on time,
memory addresses or random numbers, and loops and recursion are bounded so
that a script runs in well under a second.
"""
import os
import random
import sys

KINDS = ['recursion', 'private', 'loops', 'forEach', 'calls', 'exceptions', 'breaks', 'compile',
         'mixed', 'errors', 'limits', 'suspend', 'wide']

# Factors that take a number to the edges of the number range.
EDGES = ['16777217', '2147483520', '-2147483648', '4294967296', '3.4e38', '1e-40', '-0']


def quote(text):
    """A string literal of the language: the quote doubled inside."""
    return '"' + text.replace('"', '""') + '"'


class Script:
    """Builds one script; names are numbered so that none collide."""

    def __init__(self, rng):
        self.rng = rng
        self.serial = 0
        self.functions = []  # global code values taking a scalar _this
        self.max_depth = {}  # the argument up to which each one runs quickly
        self.cost = 1        # passes of the innermost statement so far

    def name(self, prefix):
        self.serial += 1
        return f'{prefix}{self.serial}'

    def pick(self, *items):
        return self.rng.choice(items)

    def number(self):
        r = self.rng.random()
        if r < 0.6:
            return str(self.rng.randint(-5, 12))
        if r < 0.85:
            return self.pick('0.5', '1.25', '-0.75', '2.5', '0.1', '1e3', '3.75')
        return self.pick('0x1F', '$10', '1000000', '0.333333')

    # Expressions of a known type; scope lists the local names readable.
    def num(self, scope, depth=0):
        r = self.rng.random()
        if depth > 2 or r < 0.25:
            return self.number()
        if r < 0.45 and scope:
            return self.rng.choice(scope)
        if r < 0.7:
            op = self.pick('+', '-', '*', '+', '-', 'max', 'min', '%', 'mod', '/')
            right = self.num(scope, depth + 1)
            if op in ('/', '%', 'mod'):
                right = self.pick('2', '3', '4', '0.5', '7')
            left = self.num(scope, depth + 1)
            # Now and then the left operand is scaled to an edge of the
            # number range (whole floats near 2^24 and 2^31, overflow,
            # subnormals, -0), picked by the name count so that the random
            # sequence stays as it was.
            if self.serial % 7 == 3:
                left = f'({left} * {EDGES[self.serial // 7 % len(EDGES)]})'
            return f'({left} {op} {right})'
        if r < 0.8:
            return f'({self.pick("abs", "floor", "ceil", "round", "sqrt", "-")} {self.num(scope, depth + 1)})'
        if r < 0.88:
            return f'(count {self.arr(scope, depth + 1)})'
        if r < 0.94:
            return f'(if ({self.boolean(scope, depth + 1)}) then {{{self.num(scope, depth + 1)}}} ' \
                   f'else {{{self.num(scope, depth + 1)}}})'
        return f'(([{self.num(scope, depth + 1)}, {self.num(scope, depth + 1)}]) select ' \
               f'{self.pick("0", "1", "true", "false")})'

    def boolean(self, scope, depth=0):
        r = self.rng.random()
        if depth > 2 or r < 0.15:
            return self.pick('true', 'false')
        if r < 0.7:
            return f'({self.num(scope, depth + 1)} {self.pick("<", "<=", ">", ">=", "==", "!=")} ' \
                   f'{self.num(scope, depth + 1)})'
        if r < 0.85:
            return f'({self.boolean(scope, depth + 1)} {self.pick("&&", "||", "and", "or")} ' \
                   f'{self.boolean(scope, depth + 1)})'
        if r < 0.93:
            return f'(!{self.boolean(scope, depth + 1)})'
        return f'({self.num(scope, depth + 1)} in {self.arr(scope, depth + 1)})'

    def text(self, scope, depth=0):
        r = self.rng.random()
        if depth > 2 or r < 0.3:
            return quote(self.pick('a', 'Ab', 'xyz', '', 'q"q', 'long text', 'MiXeD'))
        if r < 0.55:
            return f'({self.text(scope, depth + 1)} + {self.text(scope, depth + 1)})'
        if r < 0.75:
            return f'(str {self.pick(self.num(scope, depth + 1), self.arr(scope, depth + 1))})'
        return f'({self.pick("toUpper", "toLower")} {self.text(scope, depth + 1)})'

    def arr(self, scope, depth=0):
        r = self.rng.random()
        if depth > 2 or r < 0.5:
            n = self.rng.randint(0, 4)
            return '[' + ', '.join(self.num(scope, depth + 1) for _ in range(n)) + ']'
        if r < 0.7:
            return f'({self.arr(scope, depth + 1)} + {self.arr(scope, depth + 1)})'
        if r < 0.8:
            return f'({self.arr(scope, depth + 1)} - {self.arr(scope, depth + 1)})'
        return f'(toArray {self.text(scope, depth + 1)})'

    def value(self, scope):
        return self.pick(self.num, self.num, self.boolean, self.text, self.arr)(scope)

    @staticmethod
    def record(expr):
        return f'out set [count out, {expr}]'

    # Statements: a list of texts; scope holds readable locals (None at the
    # top level, where names beginning with "_" are errors).
    def block(self, scope, depth, n=None):
        scope = list(scope or [])
        lines = []
        for _ in range(n or self.rng.randint(1, 4)):
            lines.append(self.statement(scope, depth))
        return '{ ' + '; '.join(lines) + ' }'

    def statement(self, scope, depth):
        rng = self.rng
        r = rng.random()
        if depth >= 4 or r < 0.3:
            if scope is not None and rng.random() < 0.6:
                local = self.name('_l')
                value = self.num(scope)
                scope.append(local)
                return f'{local} = {value}; {self.record(local)}'
            return self.record(self.value(scope or []))
        kinds = [self.if_statement, self.for_basic, self.for_c, self.while_loop, self.for_each,
                 self.count_loop, self.select_loop, self.switch, self.try_catch, self.call_function,
                 self.exit_with, self.break_out, self.compile_call, self.private_block, self.update]
        made = rng.choice(kinds)(scope if scope is not None else [], depth + 1)
        # Locals are errors at the top level: there the statement runs in a
        # called block.
        return made if scope is not None else f'call {{ {made} }}'

    def update(self, scope, depth):
        """A number variable, local or global, updated from itself (v = v op
        y, v = y op v, v = v op v), alone, in a loop, or while something
        else holds its number too (an array, another variable, an argument);
        or a loop variable with a global's name, which the update reads
        while it writes the global."""
        if self.rng.random() < 0.15:
            g = self.name('g')
            return f'{g} = 1; for {quote(g)} from 1 to 3 do {{ {g} = {g} + 1 }}; {self.record(g)}'
        v = self.name(self.pick('_u', 'u'))
        op = self.pick('+', '-', '*', '/', '%', '^')
        y = self.num(scope)
        step = self.pick(f'{v} = {v} {op} {y}', f'{v} = {y} {op} {v}', f'{v} = {v} {op} {v}')
        other = self.name('_h')
        held = self.pick(f'{other} = [{v}]', f'{other} = {v}', f'{other} = {v} call {{ _this = _this {op} 1; _this }}',
                         f'{other} = 0')
        first = self.pick(self.number(), f'{self.number()} + 0')
        if self.rng.random() < 0.5 and self.loop_ok(4):
            step = f'for {quote(self.name("_i"))} from 1 to 4 do {{ {step} }}'
        return f'{v} = {first}; {held}; {step}; {self.record(f"[{v}, {other}]")}'

    def loop_ok(self, passes):
        return self.cost * passes <= 600

    def inside(self, passes, make):
        self.cost *= passes
        try:
            return make()
        finally:
            self.cost //= passes

    def plain_start(self, code):
        """Now and then a block begins with a global's arithmetic, which a
        body may run before anything needs its frame, rarely a division by
        zero; the form follows the name count, leaving the random sequence
        as it is."""
        k = self.serial
        if k % 4 != 0:
            return code
        divisor = 0 if k % 36 == 0 else k % 5 + 1
        return '{ ' + f'pg{k} = {k % 7} * 2 - 1; pg{k} = pg{k} / {divisor}; ' + code[2:]

    def if_statement(self, scope, depth):
        # Some take their codes from a variable or a kept pair, so that "then"
        # and "else" also run on codes that are no constants; the form follows
        # the name count, leaving the random sequence as it is.
        form, held = self.serial % 5, f'kc{self.serial}'
        if self.rng.random() < 0.5:
            condition, code = self.boolean(scope), self.plain_start(self.block(scope, depth))
            if form == 1:
                return f'{held} = {code}; if ({condition}) then {held}'
            return f'if ({condition}) then {code}'
        condition, code = self.boolean(scope), self.plain_start(self.block(scope, depth))
        other = self.plain_start(self.block(scope, depth))
        if form == 2:
            return f'{held} = {code}; if ({condition}) then {held} else {other}'
        if form == 3:
            return f'{held} = {code} else {other}; if ({condition}) then {held}'
        return f'if ({condition}) then {code} else {other}'

    def for_basic(self, scope, depth):
        start, end = self.rng.randint(-3, 5), self.rng.randint(-3, 12)
        step = self.pick('1', '1', '2', '-1', '0.5', '-2', '3')
        var, body = self.loop_body(scope, depth, 25, '_i')
        if not var:
            return self.record(self.num(scope))
        return f'for {quote(var)} from {start} to {end} step {step} do {self.local_in_some_passes(body)}'

    def local_in_some_passes(self, body):
        """Now and then (by the name count, so that the random sequence and
        the names stay) the loop body binds a local in some of its passes
        only (as the record grows), and each pass first records whether the
        one before left it."""
        if self.serial % 3 != 1:
            return body
        local = f'_pk{self.serial}'
        return f'{{ {self.record(f"isNil {quote(local)}")}; {local} = if ((count out) % 3 == 1) then {{1}}; ' \
               f'{body[2:-2]} }}'

    def loop_body(self, scope, depth, passes, prefix):
        """A fresh loop variable and a body to run passes times with it, or
        (None, None) when the loop would cost too much."""
        if not self.loop_ok(passes):
            return None, None
        var = self.name(prefix)
        return var, self.inside(passes, lambda: self.block(scope + [var], depth))

    def counted(self, scope, depth, prefix, loop):
        """A loop of 0 to 8 passes that counts its variable up from 0:
        loop(var, n, body) writes it, or a plain value stands in when it
        would cost too much."""
        n = self.rng.randint(0, 8)
        var, body = self.loop_body(scope, depth, n + 1, prefix)
        if not var:
            return self.record(self.num(scope))
        return loop(var, n, body)

    def for_c(self, scope, depth):
        return self.counted(scope, depth, '_c', lambda var, n, body:
                            f'for [{{{var} = 0}}, {{{var} < {n}}}, {{{var} = {var} + 1}}] do {body}')

    def while_loop(self, scope, depth):
        return self.counted(scope, depth, '_w', lambda var, n, body:
                            f'{var} = 0; while {{{var} < {n}}} do {{ {var} = {var} + 1; {body[2:-2]} }}')

    def for_each(self, scope, depth):
        items = self.rng.randint(0, 5)
        if not self.loop_ok(items + 1):
            return self.record(self.num(scope))
        array = '[' + ', '.join(self.num(scope) for _ in range(items)) + ']'
        outer = self.name('_o')
        # A nested forEach reads the outer _x through a copy of it.
        if self.rng.random() < 0.4 and self.loop_ok((items + 1) * 5):
            inner = '[' + ', '.join(self.number() for _ in range(self.rng.randint(0, 4))) + ']'
            body = self.inside((items + 1) * 5, lambda: self.block(scope + ['_x', outer], depth))
            return f'{{ {outer} = _x; {{ {self.record(f"[{outer}, _x]")}; {body[2:-2]} }} forEach {inner}; ' \
                   f'{self.record("_x")} }} forEach {array}'
        body = self.local_in_some_passes(self.inside(items + 1, lambda: self.block(scope + ['_x'], depth)))
        return f'{{ {self.record("_x")}; {body[2:-2]} }} forEach {array}'

    def select_loop(self, scope, depth):
        # Walks an array by index with select, changing it with set.
        items = self.rng.randint(0, 6)
        if not self.loop_ok(items + 1):
            return self.record(self.num(scope))
        array, var = self.name('_arr'), self.name('_i')
        scope.append(array)
        values = ', '.join(self.num(scope[:-1]) for _ in range(items))
        body = self.inside(items + 1, lambda: self.block(scope + [var], depth, 1))
        return f'{array} = [{values}]; for {quote(var)} from 0 to (count {array}) - 1 do ' \
               f'{{ {array} set [{var}, ({array} select {var}) * 2]; {body[2:-2]} }}; {self.record(array)}'

    def count_loop(self, scope, depth):
        array = '[' + ', '.join(self.num(scope) for _ in range(self.rng.randint(0, 5))) + ']'
        return self.record(f'({{{self.boolean(scope + ["_x"])}}} count {array})')

    def switch(self, scope, depth):
        value = self.rng.randint(0, 3)
        cases = []
        for c in range(self.rng.randint(1, 3)):
            cases.append(f'case {c}: {self.block(scope, depth, 1)}')
        if self.rng.random() < 0.5:
            cases.append(f'default {self.block(scope, depth, 1)}')
        result = self.name('_s')
        scope.append(result)
        return f'{result} = switch ({value}) do {{ {"; ".join(cases)} }}; {self.record(result)}'

    def try_catch(self, scope, depth):
        thrown = self.value(scope)
        where = self.rng.random()
        body = self.block(scope, depth)
        if where < 0.4:
            inner = f'{body[2:-2]}; if ({self.boolean(scope)}) then {{ throw {thrown} }}'
        elif where < 0.7 and self.functions:
            inner = f'{body[2:-2]}; _t = call {{ {self.rng.randint(0, 4)} call {self.rng.choice(self.functions)}; ' \
                    f'throw {thrown} }}'
        else:
            inner = f'{{ if (_x > 1) then {{ throw [_x, {thrown}] }}; {self.record("_x")} }} forEach [1, 2, 3]'
        handler = self.record('_exception')
        if self.rng.random() < 0.2:  # a catch that throws again, caught further out
            return f'try {{ try {{ {inner} }} catch {{ {handler}; throw "again" }} }} catch {{ {handler} }}'
        return f'try {{ {inner} }} catch {{ {handler} }}'

    def call_function(self, scope, depth):
        if not self.functions:
            return self.record(self.num(scope))
        f = self.rng.choice(self.functions)
        arg = self.rng.randint(0, 6)  # deep calls are the recursion scripts' part
        if self.rng.random() < 0.5 and self.loop_ok(6):
            var = self.name('_k')
            call = self.record(f'({var} + {arg % 4}) call {f}')
            return f'for {quote(var)} from 0 to {self.rng.randint(0, 5)} do {{ {call} }}'
        return self.record(f'({arg} call {f})')

    def exit_with(self, scope, depth):
        result = self.name('_e')
        scope.append(result)
        return f'{result} = call {{ if ({self.boolean(scope)}) exitWith {{ {self.num(scope)} }}; ' \
               f'{self.block(scope, depth)[2:-2]}; {self.num(scope)} }}; {self.record(result)}'

    def break_out(self, scope, depth):
        name = self.name('scope')
        how = self.pick('breakOut', 'breakTo')
        limit = self.rng.randint(0, 4)
        result = self.name('_b')
        scope.append(result)
        items = ', '.join(str(i) for i in range(self.rng.randint(0, 6)))
        return f'{result} = call {{ scopeName {quote(name)}; {{ if (_x > {limit}) then {{ {how} {quote(name)} }}; ' \
               f'{self.record("_x")} }} forEach [{items}]; {self.num(scope)} }}; {self.record(result)}'

    def compile_call(self, scope, depth):
        body = self.block(None, 5, self.rng.randint(1, 3))[2:-2]
        if self.rng.random() < 0.1:  # text that does not compile
            body = body + self.pick(' +', ' (', ' [1,', ' }')
        code = self.name('_code')
        return f'{code} = compile {quote(body)}; {self.record(f"typeName {code}")}; call {code}'

    def private_block(self, scope, depth):
        # A called block hides the caller's local of the same name.
        name = self.rng.choice(scope) if scope and scope[0].startswith('_') else self.name('_p')
        return f'{self.record(f"call {{ private {quote(name)}; {name} = {self.num(scope)}; {name} }}")}; ' \
               f'{self.record(f"isNil {quote(name)}")}'


def recursive_functions(s, count):
    """Global functions of _this; each ends for every argument >= 0."""
    lines = []
    for _ in range(count):
        f = s.name('f')
        form = s.rng.randint(0, 4)
        k = s.number()
        if form == 0:  # fresh locals after the call
            lines.append(f'{f} = {{ if (_this <= 0) then {{ {k} }} else {{ _l = (_this - 1) call {f}; '
                         f'_m = _l + 1; _m }} }}')
        elif form == 1:  # private names hiding the caller's
            lines.append(f'{f} = {{ private ["_a", "_b"]; _a = _this; if (_a <= 0) then {{ 0 }} else '
                         f'{{ _b = (_a - 1) call {f}; _a + _b }} }}')
        elif form == 2:  # two calls per level, kept shallow
            lines.append(f'{f} = {{ if (_this < 2) then {{ _this }} else {{ ((_this - 1) call {f}) + '
                         f'((_this - 2) call {f}) }} }}')
        elif form == 3:  # a loop around the call
            lines.append(f'{f} = {{ _s = 0; if (_this > 0) then {{ for "_j" from 1 to 2 do '
                         f'{{ _s = _s + ((_this - 1) call {f}) }} }}; _s + 1 }}')
        else:  # reads a global and the caller's locals
            lines.append(f'{f} = {{ _d = _this; if (_this <= 0) then {{ g0 }} else {{ ((_this - 1) call {f}) '
                         f'+ _d }} }}')
        s.functions.append(f)
        s.max_depth[f] = {2: 14, 3: 10}.get(form, 3000)
    return lines


def top_statements(s, kind):
    rng = s.rng
    lines = ['out = []', f'g0 = {s.number()}']
    lines += recursive_functions(s, rng.randint(1, 3))
    body = []
    if kind == 'recursion':
        for _ in range(rng.randint(1, 3)):
            f = rng.choice(s.functions)
            depth = rng.choice([0, 1, 5, 50, 400, 1500, 3000])
            body.append(s.record(f'({min(depth, s.max_depth[f])} call {f})'))
    elif kind in ('private', 'loops', 'forEach', 'calls', 'exceptions', 'breaks', 'compile', 'mixed',
                  'suspend'):
        makers = {
            'private': s.private_block,
            'loops': rng.choice([s.for_basic, s.for_c, s.while_loop, s.count_loop, s.select_loop]),
            'forEach': s.for_each, 'calls': s.call_function, 'exceptions': s.try_catch, 'breaks': s.break_out,
            'compile': s.compile_call,
        }
        for _ in range(rng.randint(1, 3) if kind == 'suspend' else rng.randint(2, 5)):
            if kind in makers and rng.random() < 0.6:
                scope = []
                inner = makers[kind](scope, 1)
            else:
                inner = s.block([], 1)[2:-2]
            if kind == 'suspend' and rng.random() < 0.5:
                inner = f'_n = 0; waitUntil {{ _n = _n + 1; _n >= {rng.randint(1, 4)} }}; {s.record("_n")}; {inner}'
            body.append(f'call {{ {inner} }}')
        body.append(s.statement(None, 1))
    return lines, body


def error_statement(s):
    """A statement that fails: a built-in's error, a compile error, or an
    uncaught throw, inside a block or at the top level."""
    return s.pick(
        'x = [1] + 2', 'x = (1 +* 2)', 'x = 1 / 0', 'x = "a" * 2', 'undefinedFunction 3', '_top = 1',
        'for [{}, {}] do {}', 'if (true) then [{1}]', 'throw "lost"', 'x = [1, 2', 'x = {1 + }',
        'call { scopeName "a"; scopeName "b" }', 'x = 1 2', 'x = "unterminated', 'x = [1,2] select "a"',
        'call { throw [1, "x"] }', 'x = 3 call 4', 'x = sqrt "a"', 'x = count 5', 'private 3',
        # a zero divisor inside a chain of constant operands, at the top
        # level, in a called block and in a loop
        'x = ((1 + 2) / 0) * 3', 'call { _e = 4; x = [(((_e - 4) % 0) + 1) == 1] }',
        'call { for "_k" from 1 to 3 do { x = ((_k * 2) / 0) max 1 } }')


def limit_statement(s):
    """A statement that runs into one of the language's limits."""
    return s.pick(
        'f = { _this call f }; 1 call f',                           # frame depth
        'x = ' + '(' * 300 + '1' + ')' * 300,                       # compile nesting
        'w = 0; call { while {true} do { w = w + 1 }; out set [count out, w] }',  # iteration limit
        'a = []; a resize 5000000',                                 # value size
        'c = compile "c2 = compile ""1 +* 2""; call c2"; call c',   # nested compile with an error
        'r = { call r }; call r',                                    # frame depth without arguments
        'a = [1]; for "_i" from 1 to 30 do { a = [a] }; str a',      # nested values
    )


# The appended kind: code on plain numbers (recursion, ifs, counted loops,
# globals), where a run may take a road of plain numbers only, with values
# that turn into something else late, reassigned codes, globals made deep
# inside, and the depth limit, a zero divisor or a type error deep inside.
NUMBER_KIND = 'numbers'
COMPARISONS = ['<', '<=', '>', '>=', '==', '!=']


def plain(s, names, depth=0):
    """A number expression over names (numbers all): mostly operators that
    take two numbers, now and then one outside them or an edge factor."""
    rng = s.rng
    r = rng.random()
    if depth > 1 or r < 0.3:
        return rng.choice(names) if names and rng.random() < 0.6 else s.pick('0', '1', '2', '3', '0.5', '-1.25', '7')
    if r < 0.85:
        op = s.pick('+', '-', '*', '+', '-', 'max', 'min', '%', '/', 'mod')
        right = s.pick('2', '3', '0.5', '7') if op in ('%', '/', 'mod') else plain(s, names, depth + 1)
        left = plain(s, names, depth + 1)
        if rng.random() < 0.1:
            left = f'({left} * {rng.choice(EDGES)})'
        return f'({left} {op} {right})'
    if r < 0.93:
        return f'({plain(s, names, depth + 1)} {s.pick("atan2", "^")} 2)'
    return f'({s.pick("abs", "floor", "-")} {plain(s, names, depth + 1)})'


def condition(s, names, depth=0):
    """A bool expression over number names."""
    r = s.rng.random()
    if depth < 1 and r < 0.2:
        return f'({condition(s, names, 1)} {s.pick("&&", "||")} {condition(s, names, 1)})'
    if depth < 1 and r < 0.25:
        return f'(!{condition(s, names, 1)})'
    return f'({s.rng.choice(names)} {s.rng.choice(COMPARISONS)} {s.rng.randint(-1, 4)})'


def fib_like(s):
    """Recursion of one or two calls a level, combined by an operator."""
    rng, f, r = s.rng, s.name('nf'), s.name('nr')
    step = rng.choice([1, 2])
    base = s.pick(f'_this < {rng.randint(1, 3)}', f'_this <= {rng.randint(0, 2)}', f'{rng.randint(1, 3)} > _this',
                  f'!(_this >= {rng.randint(1, 3)})')
    leaf = s.pick('_this', '1', plain(s, ['_this']))
    op = s.pick('+', '+', '-', '*', 'max', 'min')
    if rng.random() < 0.5:
        rest = f'((_this - 1) call {f}) {op} ((_this - {step}) call {f})'
        depth = rng.randint(0, 10 if step == 1 else 15)
    else:
        rest = f'((_this - 1) call {f}) {op} {plain(s, ["_this"])}'
        depth = rng.randint(0, 60)
    return [f'{f} = {{ if ({base}) then {{ {leaf} }} else {{ {rest} }} }}', f'{r} = {depth} call {f}',
            s.record(r), s.record(f'{r} {s.pick("+", "*", "-")} {s.number()}')]


def nested_ifs(s):
    """Ifs inside ifs, some without else: a false condition gives a nil."""
    f = s.name('ni')
    inner = f'if {condition(s, ["_this"])} then {{ {plain(s, ["_this"])} }}'
    if s.rng.random() < 0.6:
        inner += f' else {{ {plain(s, ["_this"])} }}'
    other = f'if {condition(s, ["_this"])} then {{ {plain(s, ["_this"])} }}'
    body = f'if {condition(s, ["_this"])} then {{ {inner} }} else {{ {other} }}'
    if s.rng.random() < 0.4:
        body = f'if {condition(s, ["_this"])} then {{ {body} }}'
    args = ', '.join(f'{v} call {f}' for v in s.rng.sample(range(-3, 7), 4))
    r = s.name('nr')
    return [f'{f} = {{ {body} }}', f'{r} = [{args}]', s.record(r),
            s.record(f'{{ isNil "_x" }} count {r}'), s.record(f'{{ if (isNil "_x") then {{ -1 }} else {{ _x + 1 }} }} forEach {r}')]


def bool_results(s):
    """Recursion whose results are bools."""
    f, r = s.name('nb'), s.name('nr')
    leaf = s.pick('true', 'false', f'_this {s.rng.choice(COMPARISONS)} 0')
    rest = f'((_this - 1) call {f}) {s.pick("&&", "||")} {condition(s, ["_this"])}'
    return [f'{f} = {{ if (_this < 1) then {{ {leaf} }} else {{ {rest} }} }}', f'{r} = {s.rng.randint(0, 30)} call {f}',
            s.record(r), s.record(f'if ({r}) then {{ 1 }} else {{ 0 }}')]


def calls_between(s):
    """Functions calling one another, also back and forth."""
    a, b, r = s.name('na'), s.name('nc'), s.name('nr')
    if s.rng.random() < 0.5:
        lines = [f'{b} = {{ if (_this < 1) then {{ {plain(s, ["_this"])} }} else {{ ((_this - 1) call {a}) + 1 }} }}',
                 f'{a} = {{ if (_this < 1) then {{ 0 }} else {{ ((_this - 1) call {b}) * 2 }} }}']
    else:
        lines = [f'{b} = {{ {plain(s, ["_this"])} }}', f'{a} = {{ ((_this {s.pick("+", "-", "*")} 2) call {b}) + _this }}']
    return lines + [f'{r} = {s.rng.randint(0, 25)} call {a}', s.record(r), s.record(f'({r} - 1) call {b}')]


def late_turn(s):
    """A global that is no number (a string, an array, a nil, a bool) read
    at some depth: passed up, taken as the next argument, or calculated
    with (some of these end in an error there)."""
    rng, f, r, g = s.rng, s.name('nt'), s.name('nr'), s.name('ng')
    value = s.pick('"s"', '[1, 2]', 'true', '4', None)
    lines = [f'{g} = {value}'] if value else []
    depth = rng.randint(1, 40)
    turn = rng.randint(0, depth)
    form = rng.randint(0, 2)
    if form == 0:
        body = f'if (_this < 1) then {{ {g} }} else {{ (_this - 1) call {f} }}'
    elif form == 1:
        body = f'if (_this < 1) then {{ 0 }} else {{ ((if (_this == {turn}) then {{ {g} }} else {{ _this - 1 }}) ' \
               f'call {f}) + 1 }}'
    else:
        body = f'if (_this < 1) then {{ 0 }} else {{ if (_this == {turn}) then {{ {g} }} else ' \
               f'{{ ((_this - 1) call {f}) + _this }} }}'
    return lines + [f'{f} = {{ {body} }}', f'{r} = {depth} call {f}', s.record(r), s.record(f'[{r}]')]


def reassigned_code(s):
    """A global code changed while the recursion runs: the running frames
    keep theirs, later calls take the new one."""
    f, h, r = s.name('nf'), s.name('nh'), s.name('nr')
    k = s.rng.randint(0, 12)
    target = s.pick(h, h, f)
    body = f'if (_this < 1) then {{ 0 }} else {{ if (_this == {k}) then {{ {target} = {{ _this * 100 }} }}; ' \
           f'((_this - 1) call {f}) + (_this call {h}) }}'
    return [f'{h} = {{ _this + 1 }}', f'{f} = {{ {body} }}', f'{r} = {s.rng.randint(0, 15)} call {f}', s.record(r),
            s.record(f'[3 call {h}, 2 call {f}]')]


def deep_globals(s):
    """Globals read and written by every level, and one made deep inside."""
    f, r, c, m, n = s.name('nf'), s.name('nr'), s.name('gc'), s.name('gm'), s.name('gn')
    k = s.rng.randint(0, 20)
    body = f'{c} = {c} + _this; if (_this < 1) then {{ {m} }} else {{ if (_this == {k}) then {{ {n} = {c} * 2 }}; ' \
           f'((_this - 1) call {f}) {s.pick("+", "-", "max")} {m} }}'
    return [f'{c} = 0', f'{m} = {s.number()}', f'{f} = {{ {body} }}', f'{r} = {s.rng.randint(0, 30)} call {f}',
            s.record(f'[{r}, {c}, {n}]'), s.record(f'{c} + {r}')]


def counted_loops(s):
    """Counted loops nested, with an if inside and global counters."""
    rng, n, m = s.rng, s.name('gl'), s.name('gl')
    outer, inner = rng.randint(0, 40), rng.randint(0, 40)
    step = s.pick('1', '1', '2', '0.5', '-1')
    start = outer if step == '-1' else 1
    end = 1 if step == '-1' else outer
    test = f'(_j % {rng.randint(1, 5)} == {rng.randint(0, 2)})'
    then = f'{n} = {n} + 1'
    other = s.pick('', f' else {{ {m} = {m} + _i }}', f' else {{ {m} = {m} - {plain(s, ["_i", "_j"])} }}')
    loop = f'for "_i" from {start} to {end} step {step} do {{ for "_j" from 1 to {inner} do ' \
           f'{{ if {test} then {{ {then} }}{other} }} }}'
    if rng.random() < 0.4:
        f = s.name('nf')
        return [f'{n} = 0', f'{m} = 0', f'{f} = {{ {loop}; {n} + _this }}', s.record(f'{rng.randint(0, 5)} call {f}'),
                s.record(f'[{n}, {m}]')]
    return [f'{n} = 0', f'{m} = 0', loop, s.record(f'[{n}, {m}]'), s.record(f'{n} * 2 + {m}')]


def failing_deep(s):
    """A zero divisor, an edge, or a type error at some depth of a recursion
    (the zero divisor only where the argument makes it zero)."""
    f, r = s.name('nf'), s.name('nr')
    depth = s.rng.randint(0, 30)
    k = s.rng.randint(0, depth + 3)
    bad = s.pick(f'1 / (_this - {k})', f'_this % (_this - {k})', f'_this mod (_this - {k})',
                 f'_this * {s.rng.choice(EDGES)}', f'(_this - {k}) / 0', f'if (_this == {k}) then {{ "x" }} else {{ 0 }}')
    body = f'if (_this < 1) then {{ 0 }} else {{ ((_this - 1) call {f}) + ({bad}) }}'
    return [f'{f} = {{ {body} }}', f'{r} = {depth} call {f}', s.record(r), s.record(f'{r} + 1')]


def depth_limit(s):
    """Recursion to the frame depth limit or just short of it."""
    f, c = s.name('nf'), s.name('gd')
    depth = s.rng.choice([100, 2000, 4990, 4997, 4998, 4999, 5000, 5001, 9998, 9999, 10000, 20000])
    body = s.pick(f'if (_this < 1) then {{ 0 }} else {{ ((_this - 1) call {f}) + 1 }}',
                  f'if (_this > 0) then {{ (_this - 1) call {f} }} else {{ {c} }}',
                  f'{c} = {c} + 1; if (_this < 1) then {{ {c} }} else {{ ((_this - 1) call {f}) max {c} }}',
                  f'((_this - 1) call {f}) + 1')
    return [f'{c} = 0', f'{f} = {{ {body} }}', s.record(f'{depth} call {f}'), s.record(c)]


def caller_locals(s):
    """Code that reads its callers' locals: the innermost binding of the
    name, which an assignment changes where it is (unless private)."""
    f, g, r = s.name('nf'), s.name('nk'), s.name('nr')
    own = s.pick('', 'private "_v"; ')
    body = f'{own}_v = _this; if (_this < 1) then {{ _base }} else {{ ((_this - 1) call {f}) {s.pick("+", "-", "max")} _v }}'
    return [f'{g} = {{ _base {s.pick("+", "*", "-")} _this }}', f'{f} = {{ {body} }}',
            f'{r} = call {{ _base = {s.number()}; [{s.rng.randint(0, 30)} call {f}, 3 call {g}] }}', s.record(r),
            s.record(f'{r} select 0')]


def number_script(seed):
    rng = random.Random(seed)
    s = Script(rng)
    parts = [fib_like, nested_ifs, bool_results, calls_between, late_turn, reassigned_code, deep_globals,
             counted_loops, caller_locals]
    lines = ['out = []']
    for _ in range(rng.randint(2, 5)):
        lines += rng.choice(parts)(s)
    if rng.random() < 0.3:
        at = rng.randint(1, len(lines))
        lines[at:at] = failing_deep(s)
    if rng.random() < 0.25:
        lines += depth_limit(s)
    return '; '.join(lines + ['out'])


def script_text(seed, kind):
    rng = random.Random(seed)
    s = Script(rng)
    if kind == 'wide':
        # Many locals in one scope, saved and loaded with the frame.
        n = rng.choice([100, 239, 240, 300, 600])
        names = [f'_v{i}' for i in range(n)]
        sets = '; '.join(f'{v} = {i}' for i, v in enumerate(names))
        reads = ' + '.join(names[::max(1, n // 20)])
        return f'out = []; call {{ {sets}; {s.record(reads)}; {s.record("_v0 + _v" + str(n - 1))} }}; out'
    lines, body = top_statements(s, kind)
    if kind in ('errors', 'limits'):
        bad = error_statement(s) if kind == 'errors' else limit_statement(s)
        if kind == 'errors' and bad != '_top = 1' and rng.random() < 0.5:
            bad = f'call {{ {s.block([], 2, 1)[2:-2]}; {bad} }}'
        body.insert(rng.randint(0, len(body)), bad)
    return '; '.join(lines + body + ['out'])


def resume_every(rng, kind):
    """Statements between suspensions: each one saves and loads every frame
    (and compiles their code again), so deep stacks are suspended seldom."""
    if kind == 'recursion':
        return rng.choice([2000, 5000])
    if kind == 'limits':
        return rng.choice([5000, 20000])
    if kind == 'wide':
        return rng.choice([1, 2, 3])
    if kind == 'suspend':
        return rng.choice([2, 3, 5])
    if kind == NUMBER_KIND:
        return rng.choice([20000, 50000])
    return rng.choice([3, 7, 13, 50, 200])


def main(argv):
    if not 1 <= len(argv) <= 3:
        sys.exit(__doc__)
    out_dir = argv[0]
    count = int(argv[1]) if len(argv) > 1 else 3000
    seed = int(argv[2]) if len(argv) > 2 else 1
    os.makedirs(out_dir, exist_ok=True)
    rng = random.Random(seed)
    with open(os.path.join(out_dir, 'index.tsv'), 'w') as index:
        for i in range(count):
            kind = KINDS[i % len(KINDS)]
            script_seed = rng.getrandbits(64)
            name = f'{i:05d}.txt'
            with open(os.path.join(out_dir, name), 'w') as f:
                f.write(script_text(script_seed, kind))
            index.write(f'{name}\t{kind}\t{resume_every(random.Random(script_seed), kind)}\n')
        # The number scripts come after the others, from a stream of their
        # own, so that the scripts above stay what they were for each seed.
        numbers = random.Random(f'{NUMBER_KIND} {seed}')
        for i in range(count, count + count // 10):
            script_seed = numbers.getrandbits(64)
            name = f'{i:05d}.txt'
            with open(os.path.join(out_dir, name), 'w') as f:
                f.write(number_script(script_seed))
            index.write(f'{name}\t{NUMBER_KIND}\t{resume_every(random.Random(script_seed), NUMBER_KIND)}\n')


if __name__ == '__main__':
    main(sys.argv[1:])
