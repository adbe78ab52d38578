#!/usr/bin/env python3
"""Fails when two .cpp files of one library (src/<lib>) or tool program
(tools/<tool>) define the same file-local name: in an anonymous namespace,
`static` at namespace scope, or a file-scope `using X = ...;`. ./test.sh
compiles a library's files in unity batches, where such names meet: the same
signature stops the build, another one silently becomes an overload.
A rough reader of C++, not a parser: it follows braces and statements."""
import collections
import os
import re
import sys

KEYWORDS = {'operator', 'const', 'constexpr', 'inline', 'noexcept', 'override', 'final', 'default', 'delete'}


def strip(text):
    text = re.sub(r'/\*.*?\*/', ' ', text, flags=re.S)
    text = re.sub(r'R"(\w*)\(.*?\)\1"', '""', text, flags=re.S)
    text = re.sub(r'//[^\n]*', '', text)
    text = re.sub(r'"(\\.|[^"\\\n])*"', '""', text)
    text = re.sub(r"'(\\.|[^'\\\n])*'", "''", text)
    text = re.sub(r'^[ \t]*#(?:[^\n]*\\\n)*[^\n]*', '', text, flags=re.M)
    text = re.sub(r'\[\[.*?\]\]|__attribute__\s*\(\(.*?\)\)|alignas\s*\([^)]*\)', ' ', text)
    return text


def declared_name(stmt):
    """The name a namespace-scope statement or definition head declares."""
    s = re.sub(r'^(?:template\s*<[^;{]*?>\s*)+', '', stmt.strip(), flags=re.S)
    m = re.match(r'using\s+(\w+)\s*=', s)
    if m:
        return m.group(1)
    if re.match(r'(using|namespace|friend|typedef\s+struct)\b', s) or s.startswith('static_assert'):
        return None
    m = re.match(r'(?:class|struct|union|enum(?:\s+class|\s+struct)?)\s+(\w+)', s)
    if m:
        return m.group(1)
    if re.match(r'enum\b', s):
        return None
    head = s.split('=')[0] if '(' not in s.split('=')[0] or s.find('=') < s.find('(') else s
    if '(' in head:
        head = head[:head.index('(')]
    head = re.sub(r'\[.*$', '', head).strip()
    m = re.search(r'([A-Za-z_][\w:]*)\s*$', head)
    if not m or '::' in m.group(1) or m.group(1) in KEYWORDS:
        return None
    return m.group(1)


def local_names(path):
    text = strip(open(path, encoding='utf-8', errors='replace').read())
    names = set()
    stack = []  # 'ns', 'anon' or 'body'
    stmt = ''
    for c in text:
        if c == '{':
            s = stmt.strip()
            m = re.search(r'(?:^|\s)namespace\s*([\w:]*)\s*$', s)
            if m and 'body' not in stack:
                stack.append('anon' if not m.group(1) else 'ns')
            else:
                if 'body' not in stack and s and not re.search(r'=\s*$', s):
                    local = 'anon' in stack or re.match(r'(template\s*<.*?>\s*)?static\b', s, re.S)
                    name = declared_name(s) if local else None
                    if name:
                        names.add(name)
                stack.append('body')
            stmt = ''
        elif c == '}':
            if stack:
                stack.pop()
            stmt = ''
        elif c == ';':
            s = stmt.strip()
            if s and 'body' not in stack:
                alias = re.match(r'using\s+\w+\s*=', s)
                local = 'anon' in stack or re.match(r'static\b', s) or (alias and 'ns' in stack or alias and not stack)
                name = declared_name(s) if local else None
                if name:
                    names.add(name)
            stmt = ''
        else:
            stmt += c
    return names


def units(root):
    for base in ('src', 'tools'):
        top = os.path.join(root, base)
        for unit in sorted(os.listdir(top)):
            folder = os.path.join(top, unit)
            if os.path.isdir(folder):
                yield os.path.join(base, unit), folder


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
    clashes = 0
    for unit, folder in units(root):
        owners = collections.defaultdict(list)
        for dirpath, _, files in os.walk(folder):
            for f in sorted(files):
                if f.endswith('.cpp'):
                    path = os.path.join(dirpath, f)
                    for name in local_names(path):
                        owners[name].append(os.path.relpath(path, root))
        for name, files in sorted(owners.items()):
            if len(files) > 1:
                clashes += 1
                print(f'{unit}: file-local "{name}" is defined in {", ".join(sorted(files))}')
    if clashes:
        print(f'{clashes} file-local name(s) defined twice in one library: give each a name of its own '
              'or share one definition in a header')
    return 1 if clashes else 0


if __name__ == '__main__':
    sys.exit(main())
