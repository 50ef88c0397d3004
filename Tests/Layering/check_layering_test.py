#!/usr/bin/env python3
"""scripts/check-layering on small trees of its own: each rule fails the
check, what the rules allow passes, and the exceptions file tolerates an
offence only while it lasts. Then the reading of LayoutManager member
definitions, snippet by snippet."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

sys.dont_write_bytecode = True
REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
CHECKER = os.path.join(REPOSITORY, "scripts", "check-layering")
sys.path.insert(0, os.path.join(REPOSITORY, "scripts"))

import layering  # noqa: E402

# A tree that keeps to every rule, with the uses the rules allow: layout/
# defining LayoutManager and including a shell service, a friend outside
# layout/ using LayoutManager's nested types and static members, an include
# commented out, the executable's platform choice and the X11 backend
# including the backend, and a test including it (tests are not checked).
ALLOWED_TREE = {
    "Sources/CorvaneCore/shell/AppLog.hpp": "#pragma once\n",
    "Sources/CorvaneCore/shell/CorvaneAppSession.hpp": '#pragma once\n#include "CorvaneCore/layout/LayoutManager.hpp"\n',
    "Sources/CorvaneCore/system/SpaceProbe.hpp": "#pragma once\n",
    "Sources/CorvaneCore/model/DesktopProfile.hpp":
        '#pragma once\n#include "CorvaneCore/shell/AppLog.hpp"\n/* Not any more:\n#include "CorvaneCore/system/SpaceProbe.hpp"\n*/\n',
    "Sources/CorvaneCore/workspace/WorkspaceState.hpp": '#pragma once\n#include "CorvaneCore/model/DesktopProfile.hpp"\n',
    "Sources/CorvaneCore/layout/LayoutManager.hpp": textwrap.dedent("""\
        #pragma once
        #include "CorvaneCore/shell/AppLog.hpp"
        #include "CorvaneCore/system/SpaceProbe.hpp"
        #include "CorvaneCore/workspace/WorkspaceState.hpp"
        #include "CorvanePlatform/Geometry.hpp"
        namespace corvane {
        class LayoutManager {
        public:
            struct Collaborators { int runtime; };
            using Windows = std::vector<int>;
            explicit LayoutManager(Collaborators c);
            static bool approximatelySameFrame(int a, int b, int tolerance);
        private:
            friend class LayoutManagerExplicitModel;
            struct State;
        };
        }  // namespace corvane
        """),
    "Sources/CorvaneCore/layout/LayoutManager.cpp": textwrap.dedent("""\
        #include "CorvaneCore/layout/LayoutManager.hpp"
        namespace corvane {
        struct LayoutManager::State { int x; };
        LayoutManager::LayoutManager(Collaborators c) : collaborators_(c) {}
        bool LayoutManager::approximatelySameFrame(int a, int b, int tolerance) { return a - b < tolerance; }
        }  // namespace corvane
        """),
    "Sources/CorvaneCore/commands/LayoutManagerExplicitModel.cpp": textwrap.dedent("""\
        #include "CorvaneCore/layout/LayoutManager.hpp"
        namespace corvane {
        namespace {
        // void LayoutManager::moved() {} was here once.
        std::size_t countOf(const LayoutManager::Windows& windows) { return windows.size(); }
        }  // namespace
        void LayoutManagerExplicitModel::apply(LayoutManager& layout) {
            LayoutManager::Windows hidden;
            const auto c = LayoutManager::Collaborators{1};
            if (LayoutManager::approximatelySameFrame(1, 2, 3)) trace("LayoutManager::apply(");
        }
        }  // namespace corvane
        """),
    "Sources/CorvanePlatform/Geometry.hpp": "#pragma once\n",
    "Sources/CorvanePlatform/x11/X11Connection.hpp": "#pragma once\n",
    "Sources/CorvanePlatform/x11/X11Platform.hpp": '#pragma once\n#include "CorvanePlatform/x11/X11Connection.hpp"\n',
    "Sources/Corvane/PlatformChoice.cpp": '#include "CorvanePlatform/x11/X11Platform.hpp"\n',
    "Tests/CorvanePlatform/X11ConnectionTests.cpp": '#include "CorvanePlatform/x11/X11Connection.hpp"\n',
}

ENROLLMENT = "Sources/CorvaneCore/enrollment/LayoutManager_Enrollment.cpp"
ENROLLMENT_DEFINITION = '#include "CorvaneCore/layout/LayoutManager.hpp"\nnamespace corvane {\nvoid LayoutManager::enroll(int window) {}\n}\n'

# name, files added to the allowed tree, exceptions file, passes?, what the
# output must say.
CASES = [
    ("what the rules allow passes", {}, None, True,
     ["keep to rules a-e", "0 exceptions remain"]),
    ("a member function defined outside layout/", {ENROLLMENT: ENROLLMENT_DEFINITION}, None, False,
     [f"{ENROLLMENT}:3: rule a", "LayoutManager::enroll"]),
    ("a constructor defined outside layout/",
     {"Sources/CorvaneCore/layers/LayoutManager_Layers.cpp":
      "namespace corvane {\nLayoutManager::LayoutManager(int layers)\n    : layers_(layers) {}\n}\n"},
     None, False, ["Sources/CorvaneCore/layers/LayoutManager_Layers.cpp:2: rule a", "LayoutManager::LayoutManager"]),
    ("a nested struct defined outside layout/",
     {"Sources/CorvaneCore/retirement/RetirementState.hpp":
      "#pragma once\nnamespace corvane {\nstruct LayoutManager::RetirementPass {\n    int windows;\n};\n}\n"},
     None, False, ["Sources/CorvaneCore/retirement/RetirementState.hpp:3: rule a", "LayoutManager::RetirementPass"]),
    ("layout/ including a higher subsystem",
     {"Sources/CorvaneCore/layout/LayoutFocus.cpp": '#include "CorvaneCore/layout/LayoutManager.hpp"\n#include "CorvaneCore/focus/FocusTransitionID.hpp"\n'},
     None, False, ["Sources/CorvaneCore/layout/LayoutFocus.cpp:2: rule b", "focus"]),
    ("layout/ including the start-up routine",
     {"Sources/CorvaneCore/layout/LayoutSession.cpp": '#include "CorvaneCore/shell/CorvaneAppSession.hpp"\n'},
     None, False, ["Sources/CorvaneCore/layout/LayoutSession.cpp:1: rule b", "shell/startup"]),
    ("model/ including system/",
     {"Sources/CorvaneCore/model/SpaceInfo.hpp": '#pragma once\n\n#include "CorvaneCore/system/SpaceProbe.hpp"\n'},
     None, False, ["Sources/CorvaneCore/model/SpaceInfo.hpp:3: rule c", "system"]),
    ("model/ including layout/",
     {"Sources/CorvaneCore/model/Layouts.cpp": '#include "CorvaneCore/layout/LayoutManager.hpp"\n'},
     None, False, ["Sources/CorvaneCore/model/Layouts.cpp:1: rule c", "layout"]),
    ("workspace/ including layout/",
     {"Sources/CorvaneCore/workspace/WorkspaceLayouts.hpp": '#pragma once\n#include "CorvaneCore/layout/LayoutManager.hpp"\n'},
     None, False, ["Sources/CorvaneCore/workspace/WorkspaceLayouts.hpp:2: rule d"]),
    ("a core ui/ file including the X11 backend",
     {"Sources/CorvaneCore/focus/ui/KeyboardFocus.cpp": '#include <QWidget>\n#include "CorvanePlatform/x11/X11Connection.hpp"\n'},
     None, False, ["Sources/CorvaneCore/focus/ui/KeyboardFocus.cpp:2: rule e"]),
    ("the executable including the X11 backend beside its platform choice",
     {"Sources/Corvane/AppMain.cpp": '#include "CorvanePlatform/x11/X11Platform.hpp"\n'},
     None, False, ["Sources/Corvane/AppMain.cpp:1: rule e"]),
    ("a listed offence is tolerated", {ENROLLMENT: ENROLLMENT_DEFINITION}, f"# being moved\na {ENROLLMENT}\n", True,
     ["1 exception remains", "a 1,"]),
    ("an exception under another rule tolerates nothing", {ENROLLMENT: ENROLLMENT_DEFINITION}, f"b {ENROLLMENT}\n", False,
     [f"{ENROLLMENT}:3: rule a", f"`b {ENROLLMENT}` no longer needed"]),
    ("an exception with no offence left fails", {}, f"\na {ENROLLMENT}\n", False,
     [f"scripts/layering-exceptions.txt:2: `a {ENROLLMENT}` no longer needed: remove it from scripts/layering-exceptions.txt"]),
    ("a malformed exception fails", {}, "a\n", False, ["scripts/layering-exceptions.txt:1: not an exception"]),
]


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


class CheckLayeringOnFixtureTrees(unittest.TestCase):
    def test_cases(self):
        for name, added, exceptions, passes, said in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                files = dict(ALLOWED_TREE, **added)
                if exceptions is not None:
                    files["scripts/layering-exceptions.txt"] = exceptions
                write_tree(root, files)
                run = subprocess.run([sys.executable, CHECKER, "--root", root], capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode, 0 if passes else 1, run.stdout + run.stderr)
                for words in said:
                    self.assertIn(words, run.stdout)
                if not passes:
                    # Only what the case adds offends: the allowed tree's files are never named.
                    for path in ALLOWED_TREE:
                        self.assertNotIn(path + ":", run.stdout)


# name, source, the LayoutManager members it defines as (line, member).
DEFINITION_CASES = [
    ("member function", "namespace corvane {\nvoid LayoutManager::f(int a) const {\n}\n}\n", [(2, "LayoutManager::f")]),
    ("nested type as return type", "LayoutManager::Windows LayoutManager::all() const { return {}; }\n",
     [(1, "LayoutManager::all")]),
    ("template argument return type", "std::optional<LayoutManager::State> LayoutManager::state() { return {}; }\n",
     [(1, "LayoutManager::state")]),
    ("constructor with initialisers", "LayoutManager::LayoutManager(Collaborators c)\n    : c_(std::move(c)), d_{1} {}\n",
     [(1, "LayoutManager::LayoutManager")]),
    ("defaulted destructor", "LayoutManager::~LayoutManager() = default;\n", [(1, "LayoutManager::~LayoutManager")]),
    ("static data member", "const double LayoutManager::kTolerance = 0.5;\nconstexpr int LayoutManager::kLimit;\n",
     [(1, "LayoutManager::kTolerance"), (2, "LayoutManager::kLimit")]),
    ("nested struct, and its own member", "struct LayoutManager::Pass final : Base {\n};\nvoid LayoutManager::Pass::run() {}\n",
     [(1, "LayoutManager::Pass"), (3, "LayoutManager::Pass::run")]),
    ("namespace-qualified",
     "void corvane::LayoutManager::f() {}\nvoid ::corvane::LayoutManager::g() {}\nRegistry* ::corvane::LayoutManager::registry_ = nullptr;\n",
     [(1, "LayoutManager::f"), (2, "LayoutManager::g"), (3, "LayoutManager::registry_")]),
    ("template member", "template <typename F>\nauto LayoutManager::withLock(F f) -> decltype(f()) {\n}\n",
     [(2, "LayoutManager::withLock")]),
    ("template with a default argument", "template <typename T = LayoutManager::Windows>\nvoid LayoutManager::f(T t) {}\n",
     [(2, "LayoutManager::f")]),
    ("noexcept and attributes", "void LayoutManager::stop() noexcept(true) [[gnu::cold]] {}\n", [(1, "LayoutManager::stop")]),
    ("operators", "bool LayoutManager::operator==(const LayoutManager&) const { return true; }\n"
     "LayoutManager& LayoutManager::operator=(LayoutManager&&) noexcept = default;\nvoid LayoutManager::g() {}\n",
     [(1, "LayoutManager::operator=="), (2, "LayoutManager::operator="), (3, "LayoutManager::g")]),
    ("after an anonymous namespace and a class",
     "namespace corvane {\nnamespace {\nstruct Local { void f() { LayoutManager::g(); } };\n}\nint LayoutManager::h() { return 1; }\n}\n",
     [(5, "LayoutManager::h")]),
    ("inside extern \"C++\"", 'extern "C++" {\nvoid LayoutManager::f() {}\n}\n', [(2, "LayoutManager::f")]),
    ("nested type as a free function's parameter",
     "namespace {\nvoid sortByRecency(LayoutManager::Windows& windows, LayoutManager::Kind k) {}\n}\n", []),
    ("free function returning a nested type", "LayoutManager::Windows visibleOf(int x) { return {}; }\n", []),
    ("static members used in a body",
     "void Other::f() {\n    if (LayoutManager::approximatelySameFrame(a, b, 3)) {}\n    total = x * LayoutManager::kScale;\n}\n", []),
    ("nested type in an initialiser", "const auto collaborators = LayoutManager::Collaborators{1, 2};\n", []),
    ("static members used in initialisers",
     "const bool builtIn = LayoutManager::isBuiltInLayout(1);\nconst double kTwice = 2 * LayoutManager::kTolerance;\n", []),
    ("alias and variable of a nested type", "using W = LayoutManager::Windows;\nLayoutManager::Windows gEmpty{};\n", []),
    ("friends and declarations in a class",
     "class Model {\n    friend class LayoutManager;\n    friend void LayoutManager::f();\n    void g(LayoutManager::Windows w) {}\n};\n", []),
    ("forward declaration of a nested struct", "struct LayoutManager::State;\n", []),
    ("comments, strings and macros",
     '// void LayoutManager::f() {}\n/* moved\nLayoutManager::LayoutManager() {}\n*/\nconst char* s = "void LayoutManager::f() {}";\n'
     "#define DEFINE \\\n    void LayoutManager::f() {}\n", []),
    ("raw string holding quotes and a brace", 'const char* r = R"(a "{" b)";\nvoid LayoutManager::f() {}\n', [(2, "LayoutManager::f")]),
    ("another class of a similar name", "void WindowLayoutManager::f() {}\nvoid LayoutManagerState::g() {}\n", []),
    ("a namespace alias does not open a namespace", "namespace geo = overlay_geometry;\nvoid f() { LayoutManager::g(); }\n", []),
    ("digit separators are not character literals", "const int k = 1'000; void LayoutManager::f() { char c = '}'; }\n",
     [(1, "LayoutManager::f")]),
]


class LayoutManagerDefinitions(unittest.TestCase):
    def test_cases(self):
        for name, source, expected in DEFINITION_CASES:
            with self.subTest(name):
                self.assertEqual(layering.class_member_definitions(source), expected, source)


if __name__ == "__main__":
    unittest.main()
