"""The C# binding's check (scripts/check-csharp-binding.py): the shipped C# example
and the client page's block hold against the header and the built DLL, and each
kind of drift a renamed or re-typed export brings is caught."""

import importlib.util
import os
import shutil
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check-csharp-binding.py"
module_source = importlib.util.spec_from_file_location("check_csharp_binding", SCRIPT)
binding = importlib.util.module_from_spec(module_source)
module_source.loader.exec_module(binding)

HEADER = binding.HEADER.read_text()
EXAMPLE = binding.EXAMPLE.read_text()
EXPORTS = {name for name in binding.header_functions(HEADER)}


class CSharpBindingTest(unittest.TestCase):
    def test_the_example_and_the_page_hold_against_the_built_library(self):
        if not shutil.which("mcs") and os.environ.get("CI") != "true":
            self.skipTest("mcs is not installed here (scripts/setup.sh installs mono-mcs)")
        if not any(dll.exists() for dll in binding.DEFAULT_DLLS):
            self.skipTest("no gshudclient.dll built")
        self.assertEqual(binding.main([]), 0)
        broken = binding.compile_problems(EXAMPLE.replace("public struct Options", "public struct", 1), "broken")
        self.assertTrue(broken and "does not compile" in broken[0], broken)

    def test_the_example_as_shipped_agrees_with_the_header(self):
        self.assertEqual(binding.binding_problems(EXAMPLE, "Example.cs", HEADER, {"dll": EXPORTS}), [])

    def test_each_drift_between_binding_and_library_is_caught(self):
        cases = [
            ("an export renamed in the DLL", None, None, {"dll": EXPORTS - {"gshud_text_set_text"}},
             "gshud_text_set_text is not exported by dll"),
            ("a name the header does not declare", "gshud_table_refresh(", "gshud_table_repaint(", None,
             "gshud_table_repaint is not declared"),
            ("a parameter re-typed", "gshud_text_set_text(IntPtr client, int item,",
             "gshud_text_set_text(IntPtr client, double item,", None, "parameter 2 is double"),
            ("a parameter left out", "gshud_table_add_item(IntPtr client, int table, int item, int transparency)",
             "gshud_table_add_item(IntPtr client, int table, int item)", None, "takes 3 parameters, the header's 4"),
            ("a returned string the runtime would free", "public static extern IntPtr gshud_error_text",
             "public static extern string gshud_error_text", None, "returns string"),
            ("another calling convention", "[DllImport(Dll, CallingConvention = CallingConvention.Cdecl)]\n"
             "    public static extern Status gshud_flush", "[DllImport(Dll)]\n    public static extern Status gshud_flush",
             None, "gshud_flush is not declared CallingConvention.Cdecl"),
            ("struct fields out of order", "public int no_client_area;\n        public int no_message_pump;",
             "public int no_message_pump;\n        public int no_client_area;", None, "Options has the fields"),
            ("a size field as int", "public UIntPtr queue_limit_bytes;", "public int queue_limit_bytes;", None,
             "Options.queue_limit_bytes is int"),
            ("a status value", "QueueFull = -6", "QueueFull = -9", None, "Status is"),
            ("the callback's convention", "[UnmanagedFunctionPointer(CallingConvention.Cdecl)]\n", "", None,
             "LineCallback is not"),
        ]
        for name, old, new, exports, expected in cases:
            with self.subTest(name):
                source = EXAMPLE
                if old is not None:
                    self.assertIn(old, source, "the fixture's text is no longer in Example.cs")
                    source = source.replace(old, new, 1)
                problems = binding.binding_problems(source, "Example.cs", HEADER, exports or {"dll": EXPORTS})
                self.assertTrue(any(expected in p for p in problems), "\n".join(problems) or "no problem found")

    def test_a_header_declaration_reads_as_its_types(self):
        functions = binding.header_functions(HEADER)
        self.assertEqual(functions["gshud_receive"],
                         ("gshud_status", ["gshud_client*", "char*", "size_t", "size_t*", "int"]))
        self.assertEqual(functions["gshud_open"], ("gshud_status", ["const gshud_options*", "gshud_client**"]))
        self.assertEqual(functions["gshud_error_text"], ("const char*", ["const gshud_client*"]))


if __name__ == "__main__":
    unittest.main()
