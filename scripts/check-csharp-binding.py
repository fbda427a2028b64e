#!/usr/bin/env python3
"""Holds the C# binding of the client library against the library itself.

Compiles client/example/Example.cs and the C# block of docs/client.md with
Mono's compiler (mcs), then checks every DllImport of both against the C header
(each parameter and the return type must marshal to the declared C type, the
callback delegate and the Options struct must match the header's, the Status
values must be the header's) and against the export table of each built
gshudclient.dll (the name must be exported). Running the program needs a .NET
runtime under Wine, which the test machines lack: this is what stands in.

    scripts/check-csharp-binding.py [DLL...]   (default: build/win and build/win64's)

Exits 1 with one line per problem.
"""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
HEADER = ROOT / "client" / "include" / "gshud_client.h"
EXAMPLE = ROOT / "client" / "example" / "Example.cs"
PAGE = ROOT / "docs" / "client.md"
DEFAULT_DLLS = [ROOT / "build" / "win" / "client" / "gshudclient.dll",
                ROOT / "build" / "win64" / "client" / "gshudclient.dll"]

# The C# types that marshal to each C type of the header, as P/Invoke passes them.
PARAMETER_TYPES = {
    "int": {"int"},
    "long": {"int"},  # 32 bits on Windows, in both architectures
    "unsigned long": {"uint"},
    "double": {"double"},
    "size_t": {"UIntPtr"},
    "size_t*": {"out UIntPtr", "ref UIntPtr", "IntPtr"},
    "unsigned long*": {"out uint", "ref uint", "IntPtr"},
    "gshud_status": {"Status", "int"},
    "const char*": {"string", "IntPtr", "byte[]"},
    "char*": {"byte[]", "StringBuilder", "IntPtr"},
    "void*": {"IntPtr"},
    "const void*": {"IntPtr", "byte[]"},
    "gshud_client*": {"IntPtr"},
    "const gshud_client*": {"IntPtr"},
    "gshud_client**": {"out IntPtr", "ref IntPtr"},
    "gshud_options*": {"out Options", "ref Options"},
    "const gshud_options*": {"ref Options", "in Options", "IntPtr"},
    "gshud_line_callback": {"LineCallback", "IntPtr"},
}
# A returned string stays the library's: marshalled as string, the runtime would free it.
RETURN_TYPES = {"void": {"void"}, "gshud_status": {"Status", "int"}, "const char*": {"IntPtr"},
                "int": {"int"}, "size_t": {"UIntPtr"}, "unsigned long": {"uint"}, "void*": {"IntPtr"}}
FIELD_TYPES = {"const char*": {"IntPtr"}, "int": {"int"}, "size_t": {"UIntPtr"},
               "gshud_line_callback": {"IntPtr"}, "void*": {"IntPtr"}}


def c_type(declaration):
    """'const char* path' -> 'const char*' (the type, spaces normalised)."""
    declaration = re.sub(r"\s+", " ", declaration.strip())
    declaration = re.sub(r"\s*\*\s*", "* ", declaration).strip()
    name = re.search(r"(\w+)$", declaration)
    kind = declaration[:name.start()] if name else declaration
    return re.sub(r"\* (?=\*)", "*", kind.strip())


def header_functions(text):
    """{name: (return type, [parameter types])} of every GSHUD_API function."""
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    functions = {}
    for match in re.finditer(r"GSHUD_API\s+([^;(]+?)\s*\b(gshud_\w+)\s*\(([^)]*)\)\s*;", text):
        returned = re.sub(r"\s*\*", "*", match.group(1).strip())
        parameters = [c_type(p) for p in match.group(3).split(",") if p.strip() not in ("", "void")]
        functions[match.group(2)] = (returned, parameters)
    return functions


def header_struct(text, name):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    body = re.search(r"typedef struct %s \{(.*?)\} %s;" % (name, name), text, re.S).group(1)
    fields = []
    for declaration in body.split(";"):
        if declaration.strip():
            fields.append((re.search(r"(\w+)\s*$", declaration).group(1), c_type(declaration)))
    return fields


def header_statuses(text):
    body = re.search(r"typedef enum gshud_status \{(.*?)\} gshud_status;", text, re.S).group(1)
    return {name: int(value) for name, value in re.findall(r"(GSHUD_\w+)\s*=\s*(-?\d+)", body)}


def header_callback(text):
    match = re.search(r"typedef\s+(\w+)\s*\(\s*\*\s*gshud_line_callback\s*\)\s*\(([^)]*)\)", text)
    return match.group(1), [c_type(p) for p in match.group(2).split(",")]


def cs_parameter(declaration):
    """'[MarshalAs(UnmanagedType.LPStr)] string line' -> 'string'; 'out IntPtr client' -> 'out IntPtr'."""
    declaration = re.sub(r"\[[^\]]+\]", "", declaration).strip()
    return " ".join(declaration.split()[:-1])


def cs_imports(text):
    """[(entry point, attribute text, return type, [parameter types])] of every DllImport."""
    imports = []
    pattern = (r"\[DllImport\(([^\]]*)\)\]\s*(?:(?:public|internal|private|static|extern|unsafe)\s+)*"
               r"([\w\[\]]+)\s+(\w+)\s*\(([^)]*)\)\s*;")
    for match in re.finditer(pattern, text):
        attribute, returned, name, parameters = match.groups()
        entry = re.search(r'EntryPoint\s*=\s*"(\w+)"', attribute)
        parameters = [cs_parameter(p) for p in parameters.split(",") if p.strip()]
        imports.append((entry.group(1) if entry else name, attribute, returned, parameters))
    return imports


def cs_struct(text, name):
    match = re.search(r"struct\s+%s\s*\{(.*?)\}" % name, text, re.S)
    if not match:
        return None
    body = re.sub(r"//[^\n]*", "", match.group(1))
    return [(field, kind) for kind, field in re.findall(r"public\s+([\w\[\]]+)\s+(\w+)\s*;", body)]


def cs_enum(text, name):
    match = re.search(r"enum\s+%s\s*(?::\s*\w+)?\s*\{(.*?)\}" % name, text, re.S)
    if not match:
        return None
    return {member: int(value) for member, value in re.findall(r"(\w+)\s*=\s*(-?\d+)", match.group(1))}


def cs_delegate(text, name):
    match = re.search(r"(\[UnmanagedFunctionPointer\([^\]]*\)\])?\s*public\s+delegate\s+(\w+)\s+%s\s*\(([^)]*)\)"
                      % name, text)
    if not match:
        return None
    return match.group(1) or "", match.group(2), [cs_parameter(p) for p in match.group(3).split(",") if p.strip()]


def status_member(c_name):
    """GSHUD_LINE_REFUSED -> LineRefused, the C# enum's spelling."""
    return "".join(part.capitalize() for part in c_name[len("GSHUD_"):].split("_"))


def binding_problems(source, where, header_text, exports_by_dll):
    """Every way the C# source disagrees with the header and the exports."""
    problems = []
    functions = header_functions(header_text)
    imports = cs_imports(source)
    if not imports:
        problems.append("%s: no DllImport found" % where)
    for name, attribute, returned, parameters in imports:
        if "CallingConvention.Cdecl" not in attribute:
            problems.append("%s: %s is not declared CallingConvention.Cdecl" % (where, name))
        for dll, exports in exports_by_dll.items():
            if name not in exports:
                problems.append("%s: %s is not exported by %s" % (where, name, dll))
        if name not in functions:
            problems.append("%s: %s is not declared in %s" % (where, name, HEADER.name))
            continue
        c_returned, c_parameters = functions[name]
        if returned not in RETURN_TYPES.get(c_returned, set()):
            problems.append("%s: %s returns %s, which does not marshal from the header's %s"
                            % (where, name, returned, c_returned))
        if len(parameters) != len(c_parameters):
            problems.append("%s: %s takes %d parameters, the header's %d"
                            % (where, name, len(parameters), len(c_parameters)))
            continue
        for index, (cs, c) in enumerate(zip(parameters, c_parameters), 1):
            if cs not in PARAMETER_TYPES.get(c, set()):
                problems.append("%s: %s parameter %d is %s, which does not marshal to the header's %s"
                                % (where, name, index, cs, c))
    if "struct Options" in source:
        fields = cs_struct(source, "Options")
        declared = header_struct(header_text, "gshud_options")
        if [f for f, _ in fields] != [f for f, _ in declared]:
            problems.append("%s: Options has the fields %s, the header's gshud_options %s"
                            % (where, [f for f, _ in fields], [f for f, _ in declared]))
        else:
            for (field, cs), (_, c) in zip(fields, declared):
                if cs not in FIELD_TYPES.get(c, set()):
                    problems.append("%s: Options.%s is %s, the header's %s" % (where, field, cs, c))
    statuses = cs_enum(source, "Status")
    if statuses is not None:
        expected = {status_member(name): value for name, value in header_statuses(header_text).items()}
        if statuses != expected:
            problems.append("%s: Status is %s, the header's %s" % (where, statuses, expected))
    delegate = cs_delegate(source, "LineCallback")
    if delegate is not None:
        attribute, returned, parameters = delegate
        c_returned, c_parameters = header_callback(header_text)
        if "CallingConvention.Cdecl" not in attribute:
            problems.append("%s: LineCallback is not [UnmanagedFunctionPointer(CallingConvention.Cdecl)]" % where)
        if returned != c_returned or len(parameters) != len(c_parameters) or any(
                cs not in PARAMETER_TYPES.get(c, set()) | ({"IntPtr"} if c == "const char*" else set())
                for cs, c in zip(parameters, c_parameters)):
            problems.append("%s: LineCallback is %s(%s), the header's gshud_line_callback %s(%s)"
                            % (where, returned, ", ".join(parameters), c_returned, ", ".join(c_parameters)))
    return problems


def dll_exports(dll):
    """The names in the DLL's export table, read with MinGW's objdump."""
    objdump = shutil.which("x86_64-w64-mingw32-objdump") or shutil.which("i686-w64-mingw32-objdump")
    if not objdump:
        raise RuntimeError("no MinGW objdump to read %s with" % dll)
    text = subprocess.run([objdump, "-p", str(dll)], capture_output=True, text=True, check=True).stdout
    table = text.split("[Ordinal/Name Pointer] Table", 1)
    return set(re.findall(r"^\s*\[\s*\d+\]\s+(\w+)", table[1], re.M)) if len(table) == 2 else set()


def page_block(text):
    match = re.search(r"```csharp\n(.*?)```", text, re.S)
    return match.group(1) if match else None


def compile_problems(source, where):
    compiler = shutil.which("mcs")
    if not compiler:
        return ["mcs is missing: install mono-mcs (scripts/setup.sh does)"]
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "Binding.cs"
        path.write_text(source)
        # A library, so that the page's block needs no Main.
        run = subprocess.run([compiler, "-target:library", "-warnaserror+", "-out:" + str(path.with_suffix(".dll")),
                              str(path)], capture_output=True, text=True)
        if run.returncode != 0:
            return ["%s does not compile:\n%s" % (where, (run.stdout + run.stderr).strip())]
    return []


def built_dlls():
    """The default builds' libraries, leaving out one older than the header: a
    build folder that this checkout's build did not bring up to date (the x64
    one, which the test script builds only where it runs it) says nothing of
    today's exports."""
    built = []
    for dll in DEFAULT_DLLS:
        if not dll.exists():
            continue
        if dll.stat().st_mtime < HEADER.stat().st_mtime:
            print("check-csharp-binding: %s is older than %s, left out" % (dll.relative_to(ROOT), HEADER.name),
                  file=sys.stderr)
            continue
        built.append(dll)
    return built


def main(arguments):
    dlls = [pathlib.Path(a) for a in arguments] or built_dlls()
    if not dlls:
        print("check-csharp-binding: no gshudclient.dll built (bash scripts/build.sh win)", file=sys.stderr)
        return 1
    header = HEADER.read_text()
    exports = {str(dll.relative_to(ROOT) if dll.is_absolute() and ROOT in dll.parents else dll): dll_exports(dll)
               for dll in dlls}
    sources = [(str(EXAMPLE.relative_to(ROOT)), EXAMPLE.read_text())]
    block = page_block(PAGE.read_text())
    if block is None:
        print("check-csharp-binding: docs/client.md has no ```csharp block", file=sys.stderr)
        return 1
    sources.append(("docs/client.md's C# block", block))
    problems = []
    for where, source in sources:
        problems += compile_problems(source, where)
        problems += binding_problems(source, where, header, exports)
    for problem in problems:
        print("check-csharp-binding: " + problem, file=sys.stderr)
    if not problems:
        print("check-csharp-binding: %d declarations hold against %s and %s"
              % (sum(len(cs_imports(s)) for _, s in sources), HEADER.name, ", ".join(exports)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
