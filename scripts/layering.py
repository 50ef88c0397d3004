"""How the source tree is layered, shared by scripts/check-layering and
scripts/include-layers.

The tree is read as text: every file's #include lines, and, in the files that
name LayoutManager::, the LayoutManager members they define. C++ is not
parsed in full: comments, string and character literals and preprocessor
lines are blanked out, the rest is split into tokens, and braces are tracked
so that only declarations at namespace scope count. That is enough for the
way this code is written, and it reads the whole tree in about a second.
"""

import bisect
import os
import re

SOURCE_SUFFIXES = (".cpp", ".hpp", ".h", ".cc", ".cxx", ".hxx", ".ipp", ".inl")

# The core's subsystems, lowest first: a subsystem may include the headers of
# the ones before it, never of the ones after it.
CORE_SUBSYSTEMS = (
    "shell", "model", "system", "identity", "events", "workspace", "layout",
    "enrollment", "retirement", "autotile", "automatic", "commands", "focus",
    "presentation", "overlays", "layers", "desktops", "navigation", "palette",
    "closure", "launch", "restore", "menubar", "settings", "archive",
)

# Every directory of Sources/, lowest first. `shell` is the core's shared
# services; `shell/startup` is the routine that builds the whole program, so
# it sits above everything it builds.
PLATFORM = "platform"
X11 = "platform/x11"
STARTUP = "shell/startup"
EXECUTABLE = "executable"
LAYERS = (PLATFORM, X11) + CORE_SUBSYSTEMS + (STARTUP, EXECUTABLE)
RANK = {name: index for index, name in enumerate(LAYERS)}

CORE = "Sources/CorvaneCore/"
LAYOUT_DIR = CORE + "layout/"
X11_DIR = "Sources/CorvanePlatform/x11/"
LAYOUT_MANAGER_HEADER = "CorvaneCore/layout/LayoutManager.hpp"

# The roots an include is written from: `#include "CorvaneCore/layout/X.hpp"`.
INCLUDE_ROOTS = ("CorvaneCore/", "CorvanePlatform/", "Corvane/")


# ---------------------------------------------------------------------------
# Reading the tree

def source_files(root, top):
    """The C++ files under root/top, as paths relative to root with '/'."""
    found = []
    base = os.path.join(root, top)
    for folder, dirs, files in os.walk(base):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(folder, name)
                found.append(os.path.relpath(path, root).replace(os.sep, "/"))
    return found


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return f.read()


# Comments, literals and numbers, in the order the lexer must try them. A
# number is matched whole so that a digit separator (1'000) is not taken for
# a character literal.
_LEXEMES = re.compile(
    r"""
      (?P<line>//[^\n]*)
    | (?P<block>/\*.*?(?:\*/|\Z))
    | (?P<raw>(?:\bu8|\bu|\bU|\bL|\b)R"(?P<delim>[^()\\\s"]{0,16})\(.*?\)(?P=delim)")
    | (?P<string>(?:\bu8|\bu|\bU|\bL)?"(?:\\.|[^"\\\n])*")
    | (?P<char>(?:\bu8|\bu|\bU|\bL)?'(?:\\.|[^'\\\n])+')
    | (?P<number>\b\d(?:[\w.]|'(?=\w)|[eEpP][+-])*)
    """,
    re.S | re.X,
)


def _blank(text):
    """Spaces in place of text, keeping its line breaks (so lines still count)."""
    return re.sub(r"[^\n]", " ", text)


def strip_comments(text, literals=True):
    """Comments blanked out; with `literals`, string and character literals too
    (a string becomes "" and a character 0, keeping the token in place)."""

    def replace(match):
        if match.group("line") is not None or match.group("block") is not None:
            return _blank(match.group(0))
        if match.group("number") is not None or not literals:
            return match.group(0)
        if match.group("char") is not None:
            return "0" + _blank(match.group(0)[1:])
        # A string, raw or not.
        return '""' + _blank(match.group(0)[2:])

    return _LEXEMES.sub(replace, text)


_PREPROCESSOR = re.compile(r"^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", re.M)
_INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(?:"([^"\n]+)"|<([^>\n]+)>)', re.M)


def includes(text):
    """[(line, written path, quoted?)] of the file's #include lines."""
    if "/*" in text:
        text = strip_comments(text, literals=False)
    found = []
    for match in _INCLUDE.finditer(text):
        line = text.count("\n", 0, match.start()) + 1
        quoted = match.group(1) is not None
        found.append((line, match.group(1) or match.group(2), quoted))
    return found


def resolve_include(root, including, written, quoted):
    """The repository path an include names: a file beside the including one
    first (as the compiler looks), else under Sources/. None for a header
    outside the tree (the system's, the toolkit's, a generated one)."""
    if quoted:
        beside = os.path.normpath(os.path.join(os.path.dirname(including), written)).replace(os.sep, "/")
        if not beside.startswith("../") and os.path.isfile(os.path.join(root, beside)):
            return beside
    under_sources = "Sources/" + written
    if os.path.isfile(os.path.join(root, under_sources)) or written.startswith(INCLUDE_ROOTS):
        return os.path.normpath(under_sources).replace(os.sep, "/")
    return None


# ---------------------------------------------------------------------------
# Which layer a file belongs to

STARTUP_DIR = CORE + "shell/startup/"


def is_startup_name(path):
    """The start-up routine's own files: shell/CorvaneApp*, and the files
    under shell/startup/ that compose and wire the subsystems it builds."""
    if path.startswith(STARTUP_DIR):
        return True
    rest = path[len(CORE + "shell/"):] if path.startswith(CORE + "shell/") else "/"
    return "/" not in rest and rest.startswith("CorvaneApp")


def startup_files(include_map):
    """The files of the start-up routine: shell/CorvaneApp*, shell/startup/,
    and the shell/ui files that help build the program, which shows in that
    they include the start-up routine's headers (directly or through another
    such file). A shell/ui file that includes no such header is a service,
    whatever else it includes."""
    startup = {path for path in include_map if is_startup_name(path)}
    ui_files = [path for path in include_map if path.startswith(CORE + "shell/ui/")]
    changed = True
    while changed:
        changed = False
        for path in ui_files:
            if path not in startup and any(target in startup or is_startup_name(target)
                                           for _, target in include_map[path]):
                startup.add(path)
                changed = True
    return startup


def layer_of(path, startup=frozenset()):
    """The layer (one of LAYERS) of a repository path under Sources/, or None
    for a path outside them (an unknown core directory, say)."""
    if path.startswith("Sources/Corvane/"):
        return EXECUTABLE
    if path.startswith(X11_DIR):
        return X11
    if path.startswith("Sources/CorvanePlatform/"):
        return PLATFORM
    if path.startswith(CORE):
        if is_startup_name(path) or path in startup:
            return STARTUP
        pieces = path[len(CORE):].split("/")
        if len(pieces) > 1 and pieces[0] in CORE_SUBSYSTEMS:
            return pieces[0]
    return None


# ---------------------------------------------------------------------------
# LayoutManager's members, wherever they are defined

_TOKEN = re.compile(
    r"""
      (?P<id>[A-Za-z_]\w*)
    | (?P<number>\.?\d(?:[\w.]|'(?=\w)|[eEpP][+-])*)
    | (?P<op>::|->|&&|\|\||\.\.\.|""|\S)
    """,
    re.X,
)

# Words after which a qualified name is an expression or a use, never the
# name a declaration defines.
_NOT_BEFORE_DECLARATOR = {
    "return", "new", "delete", "throw", "case", "sizeof", "alignof", "using", "friend",
    "typename", "goto", "else", "do", "co_return", "co_yield", "co_await", "operator",
    "decltype", "typeid", "noexcept", "static_assert", "namespace", "and", "or", "not",
}
_TYPE_ENDINGS = {">", "*", "&", "&&", "]", ")"}
_CLASS_KEYS = {"struct", "class", "union", "enum"}
_AFTER_PARAMETERS = {"const", "volatile", "&", "&&", "override", "final"}


def tokenize(text):
    """[(token, line)] of C++ source, comments, literals and preprocessor
    lines left out."""
    text = strip_comments(text)
    text = _PREPROCESSOR.sub(lambda m: _blank(m.group(0)), text)
    breaks = [m.start() for m in re.finditer("\n", text)]
    return [(m.group(0), bisect.bisect_left(breaks, m.start()) + 1) for m in _TOKEN.finditer(text)]


def _matching(tokens, index, opening, closing):
    """The index of the token closing the bracket opened at `index`, or None."""
    depth = 0
    for i in range(index, len(tokens)):
        if tokens[i][0] == opening:
            depth += 1
        elif tokens[i][0] == closing:
            depth -= 1
            if depth == 0:
                return i
    return None


def _qualified_name(tokens, index):
    """From `X` at index, followed by ::name(::name)*, the names and the index
    after them; a destructor's or operator's name included."""
    names = []
    i = index + 1
    while i < len(tokens) and tokens[i][0] == "::":
        i += 1
        if i >= len(tokens):
            break
        token = tokens[i][0]
        if token == "~" and i + 1 < len(tokens):
            names.append("~" + tokens[i + 1][0])
            i += 2
        elif token == "operator":
            # operator() / operator== / operator bool / operator new[] ...
            j = i + 1
            if j < len(tokens) and tokens[j][0] == "(":
                j += 2
            while j < len(tokens) and tokens[j][0] != "(":
                j += 1
            names.append("operator" + "".join(t for t, _ in tokens[i + 1:j]))
            i = j
        elif re.match(r"[A-Za-z_]", token):
            names.append(token)
            i += 1
            # Template arguments written after the name: name<int>(
            if i < len(tokens) and tokens[i][0] == "<":
                end = _matching(tokens, i, "<", ">")
                if end is not None and end + 1 < len(tokens) and tokens[end + 1][0] == "(":
                    i = end + 1
        else:
            break
    return names, i


def _function_has_body(tokens, close):
    """Whether the declarator whose parameters close at `close` goes on to a
    definition: a body, a constructor's initialisers, `try`, or = default."""
    i = close + 1
    while i < len(tokens):
        token = tokens[i][0]
        if token in _AFTER_PARAMETERS:
            i += 1
        elif token in ("noexcept", "throw"):
            i += 1
            if i < len(tokens) and tokens[i][0] == "(":
                end = _matching(tokens, i, "(", ")")
                i = (end if end is not None else i) + 1
        elif token == "[" and i + 1 < len(tokens) and tokens[i + 1][0] == "[":
            end = _matching(tokens, i, "[", "]")
            i = (end if end is not None else i) + 1
        elif token in ("->", "requires"):
            # A trailing return type or constraint runs to the body or the end.
            depth = 0
            i += 1
            while i < len(tokens):
                t = tokens[i][0]
                if t in ("(", "<", "["):
                    depth += 1
                elif t in (")", ">", "]"):
                    depth -= 1
                elif depth <= 0 and t in ("{", ";", "=", "try"):
                    break
                i += 1
        else:
            break
    if i >= len(tokens):
        return False
    token = tokens[i][0]
    if token in ("{", ":", "try"):
        return True
    return token == "=" and i + 1 < len(tokens) and tokens[i + 1][0] in ("default", "delete")


def class_member_definitions(text, class_name="LayoutManager"):
    """[(line, 'Class::member')] of the members of `class_name` that the text
    defines: functions, constructors and destructors with a body (or
    = default), static data members, and nested classes defined out of the
    class (`struct Class::Nested {`). Uses of the class's names — a nested
    type, a static member called, a friend or a forward declaration — are not
    definitions. Only declarations at namespace scope count: inside any other
    braces, or inside parentheses, the name is always a use."""
    if re.search(re.escape(class_name) + r"\s*::", text) is None:
        return []
    tokens = tokenize(text)
    found = []
    # One entry per open bracket: "ns" for a namespace's (or extern "C"'s)
    # braces, the bracket itself otherwise.
    stack = []
    others = 0
    namespace_pending = False
    # From `=` at namespace scope to its `;`: an initialiser (or an alias),
    # where the class's names are only used.
    initialiser = False
    i = 0
    count = len(tokens)
    while i < count:
        token = tokens[i][0]
        at_namespace_scope = others == 0
        if token == "namespace":
            namespace_pending = True
        elif token == ";":
            namespace_pending = False
            if at_namespace_scope:
                initialiser = False
        elif token == "=" and at_namespace_scope:
            initialiser = True
        elif token == "template" and i + 1 < count and tokens[i + 1][0] == "<":
            # A template's parameters, their defaults included, define nothing.
            end = _matching(tokens, i + 1, "<", ">")
            if end is not None:
                i = end
        elif token == "operator":
            # operator= and operator() are a name: no initialiser, no call.
            j = i + 1
            if j < count and tokens[j][0] == "(":
                j += 1
            while j < count and tokens[j][0] != "(":
                j += 1
            i = j - 1
        elif token in ("{", "(", "["):
            opens_namespace = token == "{" and (
                namespace_pending
                or (i >= 2 and tokens[i - 1][0] == '""' and tokens[i - 2][0] == "extern"))
            stack.append("ns" if opens_namespace else token)
            others += 0 if opens_namespace else 1
            namespace_pending = False
        elif token in ("}", ")", "]"):
            opening = {"}": "{", ")": "(", "]": "["}[token]
            # Tolerate what the preprocessor left unbalanced: close the
            # nearest bracket of the same kind.
            for depth in range(len(stack) - 1, -1, -1):
                if stack[depth] == opening or (opening == "{" and stack[depth] == "ns"):
                    del stack[depth:]
                    others = sum(1 for entry in stack if entry != "ns")
                    break
        elif token == class_name and at_namespace_scope and not initialiser:
            definition = _definition_at(tokens, i, class_name)
            if definition is not None:
                found.append((tokens[i][1], definition))
        i += 1
    return found


def _definition_at(tokens, index, class_name):
    """The member `Class::name` defined by the declaration in which the
    namespace-scope token at `index` (the class's name) is the qualified
    declarator, or None when that occurrence is a use."""
    names, after = _qualified_name(tokens, index)
    if not names or after >= len(tokens):
        return None
    # What comes before the (possibly namespace-qualified) name.
    start = index
    while start >= 2 and tokens[start - 1][0] == "::" and re.match(r"[A-Za-z_]", tokens[start - 2][0]):
        start -= 2
    if start >= 1 and tokens[start - 1][0] == "::":
        start -= 1
    before = tokens[start - 1][0] if start >= 1 else ";"
    member = class_name + "::" + "::".join(names)
    following = tokens[after][0]

    if before in _CLASS_KEYS:
        # struct Class::Nested { ... } / : Base { ... }; not struct Class::Nested;
        if start >= 2 and tokens[start - 2][0] == "friend":
            return None
        j = after
        if j < len(tokens) and tokens[j][0] == "final":
            j += 1
        return member if j < len(tokens) and tokens[j][0] in ("{", ":") else None

    statement_start = before in (";", "{", "}")
    type_before = before in _TYPE_ENDINGS or (
        re.match(r"[A-Za-z_]", before) is not None and before not in _NOT_BEFORE_DECLARATOR)
    if not (statement_start or type_before):
        return None

    if following == "(":
        close = _matching(tokens, after, "(", ")")
        if close is not None and _function_has_body(tokens, close):
            return member
        return None
    # A static data member: Type Class::name = ...; / {...}; / ; / [N]
    if type_before and following in ("=", "{", ";", "["):
        return member
    return None


# ---------------------------------------------------------------------------
# The whole tree

class Tree:
    """The files of a checkout under Sources/, their includes and layers."""

    def __init__(self, root):
        self.root = root
        self.texts = {}
        for path in source_files(root, "Sources"):
            try:
                self.texts[path] = read(root, path)
            except FileNotFoundError:
                pass  # Removed while the tree was being read.
        self.files = list(self.texts)
        # path -> [(line, resolved target)], targets inside the tree only.
        self.includes = {}
        # path -> [(line, written path)], as written.
        self.written_includes = {}
        for path, text in self.texts.items():
            resolved = []
            written = []
            for line, target, quoted in includes(text):
                written.append((line, target))
                repository_path = resolve_include(root, path, target, quoted)
                if repository_path is not None:
                    resolved.append((line, repository_path))
            self.includes[path] = resolved
            self.written_includes[path] = written
        self.startup = startup_files(self.includes)

    def layer(self, path):
        return layer_of(path, self.startup)

    def layout_manager_definitions(self):
        found = {}
        for path, text in self.texts.items():
            if not path.startswith(CORE) or path.startswith(LAYOUT_DIR):
                continue
            definitions = class_member_definitions(text)
            if definitions:
                found[path] = definitions
        return found
